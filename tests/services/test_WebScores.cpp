// Sending a result: the 32-symbol encoding, the padded payload, the version
// answer's fifth field, and the two requests with the state they leave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/Fakes.h"
#include "game/Game.h"
#include "main/Globals.h"
#include "record/Recorder.h"
#include "services/Options.h"
#include "services/WebScores.h"

namespace {

// Five bytes make 40 bits, which is eight whole symbols of five bits, so Encode of a payload whose
// length is a multiple of five needs no padding bits.
std::string Encode(const std::string& payload) { return BitsToBase32(BytesToBits(payload)); }

TEST(WebScoresEncoding, BytesBecomeEightBitsMostSignificantFirst)
{
    struct Case {
        std::string Bytes, Bits;
    };
    // Each byte gives exactly eight characters, highest bit first, and an empty input gives an
    // empty string; for example 0xC4 is 196 = 128 + 64 + 4, which gives 11000100.
    const Case cases[] = {
        {"", ""},
        {std::string(1, '\0'), "00000000"},
        {"A", "01000001"},
        {"\x80", "10000000"},
        {"\xC4", "11000100"},
        {"\xFF\x01", "1111111100000001"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BytesToBits(c.Bytes), c.Bits) << c.Bits;
}

// The bit string is padded with zeros at its front up to a multiple of five, and each five-bit
// group indexes the alphabet; for example "111111" becomes 0000111111, which splits into 00001 (B)
// and 11111 (9).
TEST(WebScoresEncoding, BitsBecomeSymbolsWithZerosInFront)
{
    struct Case {
        std::string Bits, Symbols;
    };
    // clang-format off
    const Case cases[] = {
        {"", ""},
        {"00000", "A"},
        {"11111", "9"},
        {"10110", "Y"},      // 22: the last letter
        {"10111", "1"},      // 23: the first digit
        {"1", "B"},          // padded to 00001
        {"111111", "B9"},    // padded to 00001 11111
        {"0000000001", "AB"},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(BitsToBase32(c.Bits), c.Symbols) << c.Bits;
    EXPECT_EQ(std::string(Base32Alphabet), "ABCDEFGHJKLMNPQRSTUVWXY123456789");
}

TEST(WebScoresEncoding, FiveBytesBecomeEightSymbols)
{
    EXPECT_EQ(Encode("type="), "QT61A3K7");
    // A byte above 127 is taken by its value, like any other.
    EXPECT_EQ(Encode("\xFF\xFF\xFF\xFF\xFF"), "99999999");
    // The leading 0x80 gives the group 10000, which is 16, and that is S; every later group is
    // 00000, which is A.
    EXPECT_EQ(Encode(std::string("\x80\0\0\0\0", 5)), "SAAAAAAA");
}

// The fields always come in the same order, with key fixed to Z, and z= carries zeros until the
// length is a multiple of five; for example the empty case is 37 bytes, so it takes three zeros,
// and the Anna case is 54 bytes, so it takes one.
TEST(WebScoresPayload, IsBuiltInOrderAndPaddedToAMultipleOfFive)
{
    struct Case {
        std::string Name;
        int32_t Score;
        std::string Token, Country, Payload;
    };
    const Case cases[] = {
        // 37 bytes before padding: "000" makes 40.
        {"", 0, "", "", "type=0|name=|score=0|key=Z|p=|add=|z=000"},
        {"Anna", 12345, "t0k", "Norway", "type=0|name=Anna|score=12345|key=Z|p=t0k|add=Norway|z=0"},
        {"Al", -15, "", "", "type=0|name=Al|score=-15|key=Z|p=|add=|z=0000"},
        // Values go in as they are, a '|' included.
        {"A|B", 1, "x", "\xC4", "type=0|name=A|B|score=1|key=Z|p=x|add=\xC4|z=000"},
        {"", -2147483647 - 1, "", "", "type=0|name=|score=-2147483648|key=Z|p=|add=|z=000"},
    };
    for (const Case& c : cases) {
        const std::string payload = BuildPayload(c.Name, c.Score, c.Token, c.Country);
        EXPECT_EQ(payload, c.Payload);
        // Every payload must split into whole five-byte groups, so it encodes to whole
        // eight-symbol blocks.
        EXPECT_EQ(payload.size() % 5, 0u);
    }
    const std::string empty = BuildPayload("", 0, "", "");
    // The 40-byte empty payload gives 320 bits, which is 64 symbols.
    EXPECT_EQ(Encode(empty).size(), 64u);
}

// The token is the fifth field only when a '|' closes it: with only four bars the result is empty.
// The field is taken byte for byte, and trailing CR/LF is kept.
TEST(WebScoresVersion, TheFifthFieldIsTheOneTimeValue)
{
    struct Case {
        std::string Response, Token;
    };
    const Case cases[] = {
        {"Zephyrion|2.0|2026-12-10|http://site/|abc123|", "abc123"}, // six fields
        {"a|b|c|d|e", ""},                                           // five fields: four '|'
        {"a|b|c|d|e|f|g|h", "e"},
        {"||||tok|", "tok"},
        {"a|b|c|d||", ""},
        {"", ""},
        {"no bars at all", ""},
        {"a|b|c|d|e\r\n|", "e\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VersionToken(c.Response), c.Token) << c.Response;
}

TEST(WebScoresAddresses, AllLeadToTheScoreServersScript)
{
    EXPECT_EQ(VersionRequestAddress(), ScoreServerRoot() + "/cgi/version.pl?version&prg=Zephyrion");
    EXPECT_EQ(SubmissionAddress("QT61A3K7"), ScoreServerRoot() + "/cgi/version.pl?hs&prg=Zephyrion&inf=QT61A3K7");
    EXPECT_EQ(WorldTableAddress(), ScoreServerRoot() + "/cgi/version.pl?prg=Zephyrion&show&type=0");
    EXPECT_EQ(ScoreServerRoot().rfind("http://", 0), 0u);
}

// An empty name adds nothing. Any other name is changed from Windows-1252 to UTF-8,
// percent-encoded, and followed by #me.
TEST(WebScoresAddresses, TheWorldTableOpensAtThePlayersOwnRow)
{
    struct Case {
        std::string Name, Query;
    };
    // clang-format off
    const Case cases[] = {
        {"", ""},
        {"Anna", "&name=Anna#me"},
        {"A B&C=#", "&name=A%20B%26C%3D%23#me"},
        {"\xC5sa", "&name=%C3%85sa#me"},        // Windows-1252 becomes UTF-8
        {"\x80uro\x9F", "&name=%E2%82%ACuro%C5%B8#me"},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(WorldTableAddress(c.Name), WorldTableAddress() + c.Query) << c.Name;
}

class SendResultTest : public ::testing::Test {
protected:
    // The country is the payload's add= field.
    void SetUp() override { GameOptions.Country = "Chile"; }
    // Restoring the default options keeps Chile from reaching later tests.
    void TearDown() override { GameOptions = TOptions{}; }
    FakePlatform Fake;
};

// SendResult's answer depends only on whether the version request got a reply: a refused
// submission still counts as sent.
TEST_F(SendResultTest, LeavesTheStateByTheVersionRequestAlone)
{
    const std::string submission =
        SubmissionAddress(Encode(BuildPayload("Anna", 4321, "tok", "Chile")));
    struct Case {
        const char* What;
        std::vector<std::pair<bool, std::string>> Answers;
        std::vector<std::string> Requests;
        bool Sent; // false: the player is asked to try again
    };
    // clang-format off
    const Case cases[] = {
        {"no server", {{false, ""}}, {VersionRequestAddress()}, false},
        {"accepted", {{true, "Zephyrion|2.0|d|s|tok|"}, {true, "OK"}}, {VersionRequestAddress(), submission},
         true},
        {"submission refused", {{true, "Zephyrion|2.0|d|s|tok|"}, {false, ""}},
         {VersionRequestAddress(), submission}, true},
        {"short version answer: empty p",
         {{true, "a|b|c|d|tok"}, {true, "OK"}},
         {VersionRequestAddress(), SubmissionAddress(Encode(BuildPayload("Anna", 4321, "", "Chile")))},
         true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Each case reloads the fake's answers and clears its request log, so one case's leftovers
        // cannot carry into the next.
        Fake.Http.Answers.assign(c.Answers.begin(), c.Answers.end());
        Fake.Http.Requests.clear();
        // An empty record means no upload follows, so at most two requests are made.
        EXPECT_EQ(SendResult("Anna", 4321, {}), c.Sent);
        EXPECT_EQ(Fake.Http.Requests, c.Requests);
    }
}

// Answers the version request and the result, then the record's uploads as
// scripted; each upload takes a while on the fake clock.
class ScriptedUploads : public IHttpClient {
public:
    ScriptedUploads(FakeClock& clock, std::vector<bool> posts, uint32_t postMs)
        : Clock(clock), Posts(std::move(posts)), PostMs(postMs)
    {
    }
    bool Get(const std::string& url, std::string& body) override
    {
        // The fifth field is "tok", and every other GET is answered with OK.
        body = url == VersionRequestAddress() ? "Zephyrion|2.0|d|s|tok|records|" : "OK";
        return true;
    }
    bool Post(const std::string& url, const std::string&, std::string&) override
    {
        EXPECT_EQ(url, RecordAddress());
        Started.push_back(Clock.Now);
        Clock.Advance(PostMs);
        // A call beyond the scripted list counts as refused.
        return Started.size() <= Posts.size() && Posts[Started.size() - 1];
    }
    FakeClock& Clock;
    std::vector<bool> Posts;
    uint32_t PostMs;
    std::vector<uint32_t> Started; // when each upload began
};

// After each refusal the wait grows, 500 then 1000 then 2000 ms, with four tries at most. For
// example, with 10 ms posts the starts are 0, 10+500=510, 520+1000=1520 and 1530+2000=3530. With
// 6000 ms posts the starts are 0, 6500 and 13500; after that the next wait would begin at 19500,
// which is past 15 s, so it is skipped.
TEST_F(SendResultTest, ARefusedRecordIsSentAgainAfterGrowingWaitsWithinTheRequestsTime)
{
    // The last game's record, of the score sent.
    record::GameRecorder.StartGame(1);
    // One frame with no keys held is enough for FinishGame to keep a last record whose score,
    // 4321, is the score sent.
    const uint8_t keys[256] = {};
    record::GameRecorder.BeginFrame(keys, 1, 0);
    record::GameRecorder.EndFrame(1, 0);
    ASSERT_TRUE(record::GameRecorder.FinishGame({4321, 1, 0}));
    struct Case {
        const char* What;
        std::vector<bool> Posts;
        uint32_t PostMs;
        std::vector<uint32_t> Started;
    };
    // clang-format off
    const Case cases[] = {
        {"taken at once", {true}, 10, {0}},
        {"refused twice", {false, false, true}, 10, {0, 510, 1520}},
        {"refused every time: four tries", {false, false, false, false, false}, 10, {0, 510, 1520, 3530}},
        {"slow refusals: no wait starts beyond 15 s", {false, false, false, false}, 6000, {0, 6500, 13500}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // The clock is reset for each case, so the Started times count from zero.
        Fake.Clock.Now = 0;
        ScriptedUploads http(Fake.Clock, c.Posts, c.PostMs);
        Platform.Http = &http;
        // The result is true even when every upload is refused.
        EXPECT_TRUE(SendResult("Anna", 4321, record::GameRecorder.LastRecord()));
        EXPECT_EQ(http.Started, c.Started);
    }
    // The last record is cleared so later tests find none.
    record::GameRecorder.ClearLastRecord();
}

TEST_F(SendResultTest, WithoutAnHttpClientAsksToRetry)
{
    // With no client, SendResult returns false.
    Platform.Http = nullptr;
    EXPECT_FALSE(SendResult("Anna", 4321, {}));
}

} // namespace
