// FaultPlan: a script of injected failures for tests. Installed in a
// FileSystem, it counts every open and rename made there and every read,
// write and flush made through files opened there, and makes chosen ones fail or come up short; or it simulates a crash:
// from a chosen byte of writing, or a chosen flush, on, nothing more reaches
// the disk (writes are reported as done, as a dying process would never learn
// otherwise). A crash at a flush also undoes the writes made since the
// previous flush, as losing power can. Counts start at 1 and run across all
// files of the plan.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gl::os {

class FaultPlan {
public:
    enum class Effect { Fail, Short };
    enum class Event { Read, Write, Flush, SetEnd };
    struct Record {
        Event event;
        std::uint64_t offset;  // reads and writes
        std::size_t bytes;     // asked for (reads and writes)
    };
    // What a file service is to do with one transfer.
    struct Verdict {
        enum class Action { Proceed, Fail, Partial, Drop } action = Action::Proceed;
        std::size_t bytes = 0;  // for Partial: bytes to transfer
        int errorNumber = 0;    // for Fail: the errno reported
    };

    // The n-th write (read, flush) fails with errno `err`, or transfers only
    // half its bytes (Effect::Short).
    void failWrite(std::uint64_t n, Effect effect = Effect::Fail, int err = 5);
    void failRead(std::uint64_t n, Effect effect = Effect::Fail, int err = 5);
    void failFlush(std::uint64_t n, int err = 5);
    // Every open (creations included) from the n-th on fails with errno
    // `err`, as a refusal of the system persists; the n-th rename fails.
    void failOpen(std::uint64_t n, int err);
    void failRename(std::uint64_t n, int err);
    // Crash once `bytes` more bytes have been written: the write that crosses
    // the budget is torn, everything after it is dropped.
    void crashAfterBytes(std::uint64_t bytes);
    // Crash at the n-th flush: that flush and everything after are dropped,
    // and the writes since the previous flush are undone.
    void crashAtFlush(std::uint64_t n);

    bool crashed() const { return m_crashed; }
    std::uint64_t reads() const { return m_reads; }
    std::uint64_t writes() const { return m_writes; }
    std::uint64_t flushes() const { return m_flushes; }
    std::uint64_t bytesWritten() const { return m_bytesWritten; }
    // Every transfer in order, for tests that locate phases of a protocol.
    const std::vector<Record>& events() const { return m_events; }
    // A plan that only counts (a benchmark's) keeps no list of transfers,
    // whose memory would grow with every one.
    void keepEvents(bool on) { m_keepEvents = on; }
    // True when the files must keep the old bytes of unflushed writes, so a
    // crash at a flush can undo them.
    bool tracksUnflushedWrites() const { return m_crashFlush != 0; }

    // Called by the file services before each transfer.
    Verdict onRead(std::uint64_t offset, std::size_t bytes);
    Verdict onWrite(std::uint64_t offset, std::size_t bytes);
    Verdict onFlush();
    Verdict onSetEnd();
    Verdict onOpen();
    Verdict onRename();

private:
    std::uint64_t m_reads = 0, m_writes = 0, m_flushes = 0, m_bytesWritten = 0;
    std::uint64_t m_failWrite = 0, m_failRead = 0, m_failFlush = 0;
    std::uint64_t m_opens = 0, m_renames = 0, m_failOpen = 0, m_failRename = 0;
    int m_openErr = 0, m_renameErr = 0;
    Effect m_writeEffect = Effect::Fail, m_readEffect = Effect::Fail;
    int m_writeErr = 5, m_readErr = 5, m_flushErr = 5;
    bool m_budgetArmed = false;
    std::uint64_t m_budget = 0;
    std::uint64_t m_crashFlush = 0;
    bool m_crashed = false;
    bool m_keepEvents = true;
    std::vector<Record> m_events;
};

}  // namespace gl::os
