/*
 * Encodes and decodes a game record and keeps the clock expectation shared by the recorder and a
 * record's player. TRecordWriter::Add appends each event as it comes, writing only changes since
 * the previous event: the frame gap, the clock as steps or a signed difference, and the mouse as a
 * mask of changed fields. Finish puts the header in front, then the end mark and CRC-32 behind.
 * DecodeRecord checks size, magic, version and checksum, then walks the events with TReader. It
 * rebuilds the state the writer kept and rejects out-of-order read indices and trailing bytes.
 */
#include "record/GameRecord.h"

#include <cstring>

namespace record {

namespace {

constexpr uint8_t Magic[4] = {'Z', 'R', 'E', 'C'};
// Version 1 has no rules number, so this minimum fits both versions; with the checksum, 19 bytes
// is the shortest record looked at.
constexpr size_t HeaderMin = 4 + 1 + 1 + 1 + 8; // magic, version, score (1 byte at least), stage, hash
// Read indices are varints of at most three bytes, which could otherwise reach 2^21 - 1.
constexpr uint32_t MaxReadIndex = 1u << 20;

// Wire codes of the events: the key has three to keep a press or a release
// at two bytes, the clock a short form for a frame's first read on the
// 1000/64 ms steps (the number of steps since the last tick written).
// clang-format off
enum : uint8_t {
    WireKeyDown = 1, WireKeyUp = 2, WireKeyValue = 3, WireSeed = 4, WirePhase = 5,
    WireClock = 6, WireMouse = 7, WireNote = 8, WireClockSteps = 9, WireEnd = 15,
};
// clang-format on
constexpr uint32_t GapInLead = 15; // a lead byte's gap of 15: the gap - 15 follows

// Seven bits per byte, low bits first, with the high bit on every byte but the last: 300 becomes
// 0xAC 0x02.
void PutVarint(std::vector<uint8_t>& out, uint64_t v)
{
    while (v >= 0x80) {
        out.push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<uint8_t>(v));
}

// The low nibble holds gaps up to 14; from 15 on it holds 15 and the rest follows as a varint, so
// a gap of 20 is the lead, then 5.
void PutLead(std::vector<uint8_t>& out, uint8_t wire, uint32_t gap)
{
    out.push_back(static_cast<uint8_t>(wire << 4 | (gap < GapInLead ? gap : GapInLead)));
    if (gap >= GapInLead)
        PutVarint(out, gap - GapInLead);
}

// Small magnitudes of either sign stay short as varints: 0, -1, 1, -2 become 0, 1, 2, 3.
uint64_t ZigZag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
int64_t UnZigZag(uint64_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

int32_t MouseField(const TMouseBytes& m, int field)
{
    int32_t v;
    std::memcpy(&v, m.data() + 4 * field, 4);
    return v;
}

// The mouse state as eight fields: three motions, four buttons, the rest.
constexpr int MouseFields = 8;
// Each field as one comparable number: the integers at offsets 0, 4 and 8, then the single bytes
// at 12 to 15, then bytes 16 to 19 as one value.
uint32_t MouseFieldBits(const TMouseBytes& m, int field)
{
    if (field < 3)
        return static_cast<uint32_t>(MouseField(m, field));
    if (field < 7)
        return m[12 + (field - 3)];
    uint32_t v;
    std::memcpy(&v, m.data() + 16, 4);
    return v;
}

// Bounds-checked reads over a span; each returns false once the span runs out.
class TReader {
public:
    TReader(const uint8_t* data, size_t size) : Data(data), Size(size) {}
    bool Byte(uint8_t& v)
    {
        if (Pos >= Size)
            return false;
        v = Data[Pos++];
        return true;
    }
    // A varint still continuing after maxBytes bytes fails: five suffice for 32-bit values, three
    // for read indices.
    bool Varint(uint64_t& v, int maxBytes = 10)
    {
        v = 0;
        for (int i = 0; i < maxBytes; ++i) {
            uint8_t b;
            if (!Byte(b))
                return false;
            v |= static_cast<uint64_t>(b & 0x7F) << (7 * i);
            if (!(b & 0x80))
                return true;
        }
        return false;
    }
    bool U32(uint32_t& v)
    {
        v = 0;
        for (int i = 0; i < 4; ++i) {
            uint8_t b;
            if (!Byte(b))
                return false;
            v |= static_cast<uint32_t>(b) << (8 * i);
        }
        return true;
    }
    bool AtEnd() const { return Pos == Size; }

private:
    const uint8_t* Data;
    size_t Size;
    size_t Pos = 0;
};

} // namespace

const char* ReadStatusText(TReadStatus status)
{
    switch (status) {
    case TReadStatus::Ok: return "ok";
    case TReadStatus::TooShort: return "record too short";
    case TReadStatus::TooLarge: return "record too large";
    case TReadStatus::NotARecord: return "not a game record";
    case TReadStatus::WrongVersion: return "record of another version";
    case TReadStatus::BadChecksum: return "record damaged or altered (checksum)";
    case TReadStatus::Malformed: return "record malformed";
    case TReadStatus::TooLong: return "record longer than a game may be";
    }
    return "unknown";
}

// Rounds up to the next step: tick 15 is step 1 (960 / 1000 rounded up), tick 16 is step 2, and
// StepTick(2) is 31, so 15 and 31 round-trip unchanged but 16 does not.
uint64_t TickStep(uint32_t tick) { return (static_cast<uint64_t>(tick) * 64 + 999) / 1000; }

uint32_t StepTick(uint64_t step) { return static_cast<uint32_t>(step * 1000 / 64); }

// Example: with Base 15 (step 1), a first read of 46 (step 3) gives Step 2, so the next frame
// expects StepTick(5) = 78. A jump of no steps, or more than eight, resets Step to 1.
void TClockExpectation::Read(uint32_t value)
{
    if (Reads == 0) {
        // A steady frame rate costs nothing; a pause or a stall does not
        // become the new pace.
        const uint64_t from = TickStep(Base), to = TickStep(value);
        Step = to > from && to - from <= 8 ? to - from : 1;
        Base = value;
    }
    Now = value;
    ++Reads;
}

// Base advances by Step steps, so the next frame that reads the clock is still expected on the
// same pace.
void TClockExpectation::EndFrame()
{
    // A frame that never read the clock moves the expectation on by itself.
    if (Reads == 0)
        Base = StepTick(TickStep(Base) + Step);
}

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc)
{
    // The table is built once, on the first call. The inversions at both ends let a caller
    // continue a checksum by passing an earlier result as crc.
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

bool TRecordWriter::Add(const TEvent& e)
{
    if (Overflow)
        return false;
    // Frames may not go backwards or reach MaxFrames; Overflow then stays set, so every later Add
    // fails too.
    if (e.Frame < LastFrame || e.Frame >= MaxFrames) {
        Overflow = true;
        return false;
    }
    const uint32_t gap = e.Frame - LastFrame;
    LastFrame = e.Frame;
    switch (e.Kind) {
    case TEventKind::Key:
        // A full press (0x80) or release (0) needs only the index; any other value writes its byte
        // after it.
        if (e.Value == 0x80 || e.Value == 0) {
            PutLead(Body, e.Value ? WireKeyDown : WireKeyUp, gap);
            Body.push_back(static_cast<uint8_t>(e.Index));
        } else {
            PutLead(Body, WireKeyValue, gap);
            Body.push_back(static_cast<uint8_t>(e.Index));
            Body.push_back(static_cast<uint8_t>(e.Value));
        }
        break;
    case TEventKind::Seed:
        PutLead(Body, WireSeed, gap);
        PutU32(Body, e.Value);
        break;
    case TEventKind::Phase:
        PutLead(Body, WirePhase, gap);
        Body.push_back(static_cast<uint8_t>(e.Value));
        break;
    case TEventKind::Clock:
        // The short form is used only for a frame's first read whose value sits exactly on a step
        // and is not behind LastClock in steps; it stores the step difference. Otherwise the
        // read's index and the wrapped 32-bit difference are stored: 46 after 31 is +15, ZigZag
        // 30.
        if (e.Index == 0 && StepTick(TickStep(e.Value)) == e.Value && TickStep(e.Value) >= TickStep(LastClock)) {
            PutLead(Body, WireClockSteps, gap);
            PutVarint(Body, TickStep(e.Value) - TickStep(LastClock));
        } else {
            PutLead(Body, WireClock, gap);
            PutVarint(Body, e.Index);
            PutVarint(Body, ZigZag(static_cast<int32_t>(e.Value - LastClock)));
        }
        LastClock = e.Value;
        break;
    case TEventKind::Mouse: {
        PutLead(Body, WireMouse, gap);
        PutVarint(Body, e.Index);
        // Bit f marks field f as changed against the last mouse event; only those fields follow,
        // in field order.
        uint8_t mask = 0;
        for (int f = 0; f < MouseFields; ++f)
            if (MouseFieldBits(e.Mouse, f) != MouseFieldBits(LastMouse, f))
                mask |= static_cast<uint8_t>(1u << f);
        Body.push_back(mask);
        for (int f = 0; f < MouseFields; ++f) {
            if (!(mask & (1u << f)))
                continue;
            if (f < 3)
                PutVarint(Body, ZigZag(MouseField(e.Mouse, f)));
            else if (f < 7)
                Body.push_back(e.Mouse[12 + (f - 3)]);
            else
                PutU32(Body, MouseFieldBits(e.Mouse, f));
        }
        LastMouse = e.Mouse;
        break;
    }
    case TEventKind::Note:
        PutLead(Body, WireNote, gap);
        Body.push_back(static_cast<uint8_t>(e.Value));
        break;
    }
    // 64 bytes stay free for what Finish adds; the event that crosses the limit is already in Body
    // when Add reports false.
    if (Body.size() + 64 > MaxRecordBytes)
        Overflow = true;
    return !Overflow;
}

std::vector<uint8_t> TRecordWriter::Finish(uint32_t frames, const TGameEnd& end, uint32_t rules) const
{
    // Magic, version, rules, zigzag score, stage and hash (eight little-endian bytes) come first,
    // then the body, an end lead of gap 0, the frame count and a CRC of everything before it.
    std::vector<uint8_t> out(Magic, Magic + 4);
    out.push_back(RecordVersion);
    PutVarint(out, rules);
    PutVarint(out, ZigZag(end.Score));
    out.push_back(end.Stage);
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<uint8_t>(end.Hash >> (8 * i)));
    out.insert(out.end(), Body.begin(), Body.end());
    PutLead(out, WireEnd, 0);
    PutVarint(out, frames);
    PutU32(out, Crc32(out.data(), out.size()));
    return out;
}

std::vector<uint8_t> EncodeRecord(const TGameRecord& record)
{
    TRecordWriter w;
    for (const TEvent& e : record.Events)
        w.Add(e);
    return w.Finish(record.Frames, record.End, record.Rules);
}

TReadStatus DecodeRecord(const uint8_t* data, size_t size, TGameRecord& out)
{
    // Reset first, so out holds no partial data on failure and a version-1 record keeps the
    // default rules.
    out = TGameRecord{};
    if (size > MaxRecordBytes)
        return TReadStatus::TooLarge;
    if (size < HeaderMin + 4)
        return TReadStatus::TooShort;
    if (std::memcmp(data, Magic, 4) != 0)
        return TReadStatus::NotARecord;
    const uint8_t version = data[4];
    if (version != 1 && version != RecordVersion)
        return TReadStatus::WrongVersion;
    uint32_t stored = 0;
    std::memcpy(&stored, data + size - 4, 4); // little-endian hosts only, as the writer
    if (Crc32(data, size - 4) != stored)
        return TReadStatus::BadChecksum;

    // Skips magic and version in front and the 4 checksum bytes behind: size - 5 - 4.
    TReader r(data + 5, size - 9);
    uint64_t v = 0;
    uint8_t b = 0;
    if (version >= 2) {
        if (!r.Varint(v, 5) || v > 0xFFFFFFFFull)
            return TReadStatus::Malformed;
        out.Rules = static_cast<uint32_t>(v);
    }
    if (!r.Varint(v, 5) || v > 0xFFFFFFFFull)
        return TReadStatus::Malformed;
    out.End.Score = static_cast<int32_t>(UnZigZag(v));
    if (!r.Byte(out.End.Stage))
        return TReadStatus::Malformed;
    for (int i = 0; i < 8; ++i) {
        if (!r.Byte(b))
            return TReadStatus::Malformed;
        out.End.Hash |= static_cast<uint64_t>(b) << (8 * i);
    }

    uint32_t frame = 0;
    uint32_t lastClock = 0;
    TMouseBytes lastMouse{};
    // Reads of a frame are numbered upwards; -1: none yet in this frame.
    int64_t lastClockIndex = -1, lastMouseIndex = -1;
    for (;;) {
        uint8_t lead = 0;
        if (!r.Byte(lead))
            return TReadStatus::Malformed;
        const uint8_t wire = lead >> 4;
        uint64_t gap = lead & 0x0F;
        if (gap == GapInLead) {
            uint64_t more = 0;
            if (!r.Varint(more, 5))
                return TReadStatus::Malformed;
            gap += more;
        }
        if (gap > MaxFrames || frame + gap >= MaxFrames)
            return TReadStatus::TooLong;
        // Read indices restart with each frame, so a gap clears the last ones seen; within a frame
        // they must rise.
        if (gap > 0)
            lastClockIndex = lastMouseIndex = -1;
        frame += static_cast<uint32_t>(gap);
        TEvent e;
        e.Frame = frame;
        switch (wire) {
        case WireKeyDown:
        case WireKeyUp:
        case WireKeyValue: {
            uint8_t index = 0, value = wire == WireKeyDown ? 0x80 : 0;
            if (!r.Byte(index) || (wire == WireKeyValue && !r.Byte(value)))
                return TReadStatus::Malformed;
            e.Kind = TEventKind::Key;
            e.Index = index;
            e.Value = value;
            break;
        }
        case WireSeed:
            e.Kind = TEventKind::Seed;
            if (!r.U32(e.Value))
                return TReadStatus::Malformed;
            break;
        case WirePhase:
        case WireNote:
            e.Kind = wire == WirePhase ? TEventKind::Phase : TEventKind::Note;
            if (!r.Byte(b))
                return TReadStatus::Malformed;
            e.Value = b;
            break;
        case WireClock: {
            uint64_t index = 0, delta = 0;
            // The value is rebuilt from the previous clock event, wrapping as the writer's
            // difference did.
            if (!r.Varint(index, 3) || index >= MaxReadIndex || static_cast<int64_t>(index) <= lastClockIndex ||
                !r.Varint(delta, 5) || delta > 0xFFFFFFFFull)
                return TReadStatus::Malformed;
            lastClockIndex = static_cast<int64_t>(index);
            e.Kind = TEventKind::Clock;
            e.Index = static_cast<uint32_t>(index);
            e.Value = lastClock + static_cast<uint32_t>(UnZigZag(delta));
            lastClock = e.Value;
            break;
        }
        case WireClockSteps: {
            uint64_t steps = 0;
            // The step form is valid only as the frame's first clock event, which the writer gives
            // index 0.
            if (lastClockIndex >= 0 || !r.Varint(steps, 5) || steps > 0xFFFFFFFFull)
                return TReadStatus::Malformed;
            lastClockIndex = 0;
            e.Kind = TEventKind::Clock;
            e.Index = 0;
            e.Value = StepTick(TickStep(lastClock) + steps);
            lastClock = e.Value;
            break;
        }
        case WireMouse: {
            uint64_t index = 0;
            uint8_t mask = 0;
            if (!r.Varint(index, 3) || index >= MaxReadIndex || static_cast<int64_t>(index) <= lastMouseIndex ||
                !r.Byte(mask))
                return TReadStatus::Malformed;
            lastMouseIndex = static_cast<int64_t>(index);
            e.Kind = TEventKind::Mouse;
            e.Index = static_cast<uint32_t>(index);
            // Fields the mask leaves out keep their values from the previous mouse event.
            e.Mouse = lastMouse;
            for (int f = 0; f < MouseFields; ++f) {
                if (!(mask & (1u << f)))
                    continue;
                if (f < 3) {
                    uint64_t z = 0;
                    if (!r.Varint(z, 5) || z > 0xFFFFFFFFull)
                        return TReadStatus::Malformed;
                    const int32_t value = static_cast<int32_t>(UnZigZag(z));
                    std::memcpy(e.Mouse.data() + 4 * f, &value, 4);
                } else if (f < 7) {
                    if (!r.Byte(e.Mouse[12 + (f - 3)]))
                        return TReadStatus::Malformed;
                } else {
                    uint32_t tail = 0;
                    if (!r.U32(tail))
                        return TReadStatus::Malformed;
                    std::memcpy(e.Mouse.data() + 16, &tail, 4);
                }
            }
            lastMouse = e.Mouse;
            break;
        }
        case WireEnd: {
            uint64_t frames = 0;
            if (!r.Varint(frames, 5))
                return TReadStatus::Malformed;
            if (frames > MaxFrames)
                return TReadStatus::TooLong;
            // Every event lies inside the game, and nothing follows the end.
            if (frames == 0 || frames <= frame || !r.AtEnd() || gap != 0)
                return TReadStatus::Malformed;
            out.Frames = static_cast<uint32_t>(frames);
            return TReadStatus::Ok;
        }
        default:
            return TReadStatus::Malformed;
        }
        out.Events.push_back(e);
    }
}

} // namespace record
