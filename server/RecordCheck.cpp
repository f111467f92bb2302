#include "RecordCheck.h"

#include <microhttpd.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <exception>

#include "record/GameRecord.h"
#include "game/Rules.h"
#include "replay/ReplayEngine.h"

namespace scores {

namespace {

// One upload: the bytes so far.
struct TRecordUpload : TConnectionState {
    bool IsRecordUpload() const override { return true; }
    std::string Session;
    std::string Bytes;
    bool TooLarge = false;
    bool Answered = false;
};

MHD_Result Answer(MHD_Connection* c, int status, const std::string& text, int retryAfter = 0)
{
    const std::string body = text + "\n";
    MHD_Response* r = MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()),
                                                      MHD_RESPMEM_MUST_COPY);
    if (!r)
        return MHD_NO;
    MHD_add_response_header(r, "Content-Type", "text/plain; charset=utf-8");
    MHD_add_response_header(r, "X-Content-Type-Options", "nosniff");
    MHD_add_response_header(r, "Cache-Control", "no-store");
    if (retryAfter > 0)
        MHD_add_response_header(r, "Retry-After", std::to_string(retryAfter).c_str());
    const MHD_Result ok = MHD_queue_response(c, static_cast<unsigned>(status), r);
    MHD_destroy_response(r);
    return ok;
}

// Times a record may be taken before it is given up (a record whose check
// never finishes, e.g. one that ends its server each time).
constexpr int MaxAttempts = 3;

int64_t Now() { return static_cast<int64_t>(std::time(nullptr)); }

// Two 64-bit FNV-1a lanes from different starts: 16 bytes.
std::string Fingerprint(const uint8_t* data, size_t size)
{
    uint64_t a = 0xCBF29CE484222325ull, b = 0x84222325CBF29CE4ull;
    for (size_t i = 0; i < size; ++i) {
        a = (a ^ data[i]) * 0x100000001B3ull;
        b = (b ^ data[i] ^ 0x5A) * 0x100000001B3ull;
    }
    std::string out(16, '\0');
    for (int i = 0; i < 8; ++i) {
        out[i] = static_cast<char>(a >> (8 * i));
        out[8 + i] = static_cast<char>(b >> (8 * i));
    }
    return out;
}

std::string Bytes8(uint64_t v)
{
    std::string out(8, '\0');
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<char>(v >> (8 * i));
    return out;
}

TProofVerdict Refused(int status, std::string reason)
{
    TProofVerdict v;
    v.Status = status;
    v.Reason = std::move(reason);
    return v;
}

std::string EndText(const record::TGameEnd& end)
{
    return std::to_string(end.Score) + " points at stage " + std::to_string(end.Stage);
}

} // namespace

TRecordCheck::TRecordCheck(IScoreStore& store, unsigned workers, int64_t leaseSeconds, double perMinute,
                           double burst)
    : Store(store), LeaseSeconds(leaseSeconds), Limit(perMinute, burst)
{
    for (unsigned i = 0; i < workers; ++i)
        Threads.emplace_back([this] { Work(); });
}

TRecordCheck::~TRecordCheck()
{
    Stop();
}

void TRecordCheck::Stop()
{
    {
        std::lock_guard<std::mutex> guard(Lock);
        Stopping = true;
    }
    Wake.notify_all();
    for (std::thread& t : Threads)
        if (t.joinable())
            t.join();
}

void TRecordCheck::Work()
{
    // Replays yield the cores to the event loops: a queued record waits a
    // little longer, a player's request does not. As an idle-class thread a
    // replay runs only on a core nothing else wants, and gives it up the
    // moment an event loop wakes (a lowered priority alone still cost a
    // player's round trip tens of milliseconds on two cores); where that
    // class is not allowed, the lowest priority stands in.
    sched_param idle{};
    if (sched_setscheduler(static_cast<pid_t>(syscall(SYS_gettid)), SCHED_IDLE, &idle) != 0)
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 19);
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(Lock);
            if (Stopping)
                return;
        }
        if (CheckOne())
            continue;
        // Nothing waits here: look again when a record comes in, or a little
        // later (records queued by other servers, or let go by a dead worker).
        std::unique_lock<std::mutex> guard(Lock);
        Wake.wait_for(guard, std::chrono::seconds(1), [this] { return Stopping || Arrived > 0; });
        if (Arrived > 0)
            --Arrived;
    }
}

bool TRecordCheck::CheckOne()
{
    const std::optional<TProofJob> job = Store.TakeProof(Now(), LeaseSeconds);
    if (!job)
        return false;
    TProofVerdict verdict;
    if (job->Attempts > MaxAttempts)
        verdict = Refused(500, "the record could not be checked");
    else if (job->Score < 0)
        verdict = Refused(403, GoneReason);
    else
        try {
            verdict = Judge(job->Score, job->Record);
        } catch (const std::exception&) {
            verdict = Refused(500, "the record could not be checked");
        }
    // A failed store keeps the record taken; another worker takes it again
    // when its time is up.
    Store.FinishProof(*job, verdict, Now());
    return true;
}

std::string TRecordCheck::GameOf(const std::string& bytes)
{
    using namespace record;
    TGameRecord rec;
    if (DecodeRecord(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), rec) != TReadStatus::Ok)
        return {};
    std::erase_if(rec.Events, [](const TEvent& e) { return e.Kind == TEventKind::Note; });
    const std::vector<uint8_t> canonical = EncodeRecord(rec);
    return Fingerprint(canonical.data(), canonical.size());
}

TVerdict TRecordCheck::Hand(const std::string& session, const std::string& bytes)
{
    using namespace record;
    TGameRecord rec;
    const TReadStatus read = DecodeRecord(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), rec);
    if (read != TReadStatus::Ok)
        return {400, std::string("the record is not readable: ") + ReadStatusText(read)};
    TStoredResult sent;
    switch (Store.ResultOfSession(session, sent)) {
    case TLookup::Found: break;
    case TLookup::None: return {403, "no result of this session waits for a record: send the result first"};
    case TLookup::Failed: return {503, "the table is busy, try again", 10};
    }
    if (rec.End.Score != sent.Score)
        return {403, "the record is of another game: it ends with " + std::to_string(rec.End.Score) +
                         " points, the result says " + std::to_string(sent.Score)};
    // Not a forgery, but nothing this server can play: it is not queued.
    if (rec.Rules != GameRulesVersion)
        return {409, "the record cannot be checked here: " + replay::OtherRulesText(rec.Rules, GameRulesVersion)};
    switch (Store.QueueProof(sent.Id, GameOf(bytes), bytes, Now())) {
    case TQueueOutcome::Queued:
    case TQueueOutcome::AlreadyQueued: break;
    case TQueueOutcome::Used:
        return {403, "the record's game was sent for another result first: a record proves one result only"};
    case TQueueOutcome::Taken: return {403, "another record of this result waits or proved it"};
    case TQueueOutcome::Failed: return {503, "the table is busy, try again", 10};
    }
    {
        std::lock_guard<std::mutex> guard(Lock);
        ++Arrived;
    }
    Wake.notify_one();
    return {202, "queued: the result is verified once its game has played again"};
}

TProofVerdict TRecordCheck::Judge(int32_t score, const std::string& bytes)
{
    using namespace record;
    TGameRecord rec;
    const TReadStatus read = DecodeRecord(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), rec);
    if (read != TReadStatus::Ok)
        return Refused(400, std::string("the record is not readable: ") + ReadStatusText(read));
    if (rec.End.Score != score)
        return Refused(403, "the record is of another game: it ends with " + std::to_string(rec.End.Score) +
                                " points, the result says " + std::to_string(score));
    // Each worker plays in a game world of its own, side by side.
    const replay::TReplayResult again = replay::PlayRecord(rec);
    if (again.Status == replay::TReplayStatus::OtherRules)
        return Refused(409, "the record cannot be checked here: " + again.Text);
    if (again.Status != replay::TReplayStatus::Ok)
        return Refused(403, std::string("the record does not play again as a game: ") +
                                replay::ReplayStatusText(again.Status));
    if (!(again.End == again.Claimed))
        return Refused(403, "the game played again ends with " + EndText(again.End) + ", not as the record claims (" +
                                EndText(again.Claimed) + ")");
    // The claim's score is the score sent (above), so the game played again scored it.
    TProofVerdict v;
    v.Verified = true;
    v.Reason = "verified";
    v.Reads = Bytes8(again.Reads);
    v.Opening = again.Opening ? Bytes8(again.Opening) : std::string();
    v.Stage = again.End.Stage;
    v.Frames = again.Frames > 0 ? again.Frames - 1 : 0; // frame 0 is the game's creation, not drawn
    return v;
}

bool TRecordCheck::IsUpload(const char* url, const char* method) const
{
    return std::strcmp(url, RecordPath) == 0 && std::strcmp(method, "POST") == 0;
}

int TRecordCheck::Upload(MHD_Connection* c, void** state, const char* upload, size_t* uploadSize,
                         const std::string& client, const std::string& session, bool first)
{
    if (first) {
        auto* u = new TRecordUpload;
        delete static_cast<TConnectionState*>(*state);
        *state = static_cast<TConnectionState*>(u);
        u->Session = session;
        if (!Limit.Allow(client)) {
            u->Answered = true;
            return Answer(c, 429, "too many records from this address", Limit.RetryAfter(client));
        }
        if (session.empty()) {
            u->Answered = true;
            return Answer(c, 403, "ask for the version first, then send the result, then its record");
        }
        return MHD_YES;
    }
    auto* u = static_cast<TRecordUpload*>(static_cast<TConnectionState*>(*state));
    if (u->Answered) {
        *uploadSize = 0;
        return MHD_YES;
    }
    if (*uploadSize > 0) {
        if (u->Bytes.size() + *uploadSize > record::MaxRecordBytes) {
            u->TooLarge = true;
            u->Bytes.clear();
        } else if (!u->TooLarge) {
            u->Bytes.append(upload, *uploadSize);
        }
        *uploadSize = 0;
        return MHD_YES;
    }
    u->Answered = true;
    if (u->TooLarge)
        return Answer(c, 413, "the record is larger than any game's");
    const TVerdict v = Hand(u->Session, u->Bytes);
    return Answer(c, v.Status, v.Text, v.RetryAfter);
}

} // namespace scores
