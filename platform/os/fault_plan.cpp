/*
 * Counts file operations and answers each with a Verdict that the caller carries out. The fail and
 * crash methods set triggers, where 0 means never; the on methods compare their counts with them.
 * Once m_crashed is set nothing here clears it: writes, flushes, end changes and renames are
 * dropped from then on, while reads and opens do not consult it.
 */
#include "platform/os/fault_plan.h"

namespace gl::os {

// Holds one trigger; a second call replaces the first.
void FaultPlan::failWrite(std::uint64_t n, Effect effect, int err) {
    m_failWrite = n;
    m_writeEffect = effect;
    m_writeErr = err;
}

void FaultPlan::failRead(std::uint64_t n, Effect effect, int err) {
    m_failRead = n;
    m_readEffect = effect;
    m_readErr = err;
}

void FaultPlan::failFlush(std::uint64_t n, int err) {
    m_failFlush = n;
    m_flushErr = err;
}

void FaultPlan::failOpen(std::uint64_t n, int err) {
    m_failOpen = n;
    m_openErr = err;
}

void FaultPlan::failRename(std::uint64_t n, int err) {
    m_failRename = n;
    m_renameErr = err;
}

void FaultPlan::crashAfterBytes(std::uint64_t bytes) {
    m_budgetArmed = true;
    m_budget = bytes;
}

// Also turns tracksUnflushedWrites on, so set it before the writes that the crash is to undo.
void FaultPlan::crashAtFlush(std::uint64_t n) { m_crashFlush = n; }

FaultPlan::Verdict FaultPlan::onRead(std::uint64_t offset, std::size_t bytes) {
    if (m_keepEvents) m_events.push_back({Event::Read, offset, bytes});
    ++m_reads;
    Verdict v;
    if (m_reads == m_failRead) {
        if (m_readEffect == Effect::Short) {
            v.action = Verdict::Action::Partial;
            // Rounds down, so a one-byte read transfers nothing.
            v.bytes = bytes / 2;
        } else {
            v.action = Verdict::Action::Fail;
            v.errorNumber = m_readErr;
        }
    }
    return v;
}

FaultPlan::Verdict FaultPlan::onWrite(std::uint64_t offset, std::size_t bytes) {
    if (m_keepEvents) m_events.push_back({Event::Write, offset, bytes});
    ++m_writes;
    Verdict v;
    // Dropped writes still count in m_writes but not in m_bytesWritten.
    if (m_crashed) {
        v.action = Verdict::Action::Drop;
        return v;
    }
    // Checked before the scripted failure, so the crash wins. With a budget of 100 and 80 written,
    // a 50-byte write is cut to 20; one of 20 passes whole.
    if (m_budgetArmed && m_bytesWritten + bytes > m_budget) {
        m_crashed = true;
        v.action = Verdict::Action::Partial;
        v.bytes = static_cast<std::size_t>(m_budget - m_bytesWritten);
        m_bytesWritten = m_budget;
        return v;
    }
    if (m_writes == m_failWrite) {
        if (m_writeEffect == Effect::Short) {
            v.action = Verdict::Action::Partial;
            v.bytes = bytes / 2;
        } else {
            v.action = Verdict::Action::Fail;
            v.errorNumber = m_writeErr;
            return v;
        }
    }
    // Failed writes have returned above, so the total holds just the bytes let through: a halved
    // 7-byte write adds 3.
    m_bytesWritten += v.action == Verdict::Action::Partial ? v.bytes : bytes;
    return v;
}

FaultPlan::Verdict FaultPlan::onFlush() {
    if (m_keepEvents) m_events.push_back({Event::Flush, 0, 0});
    ++m_flushes;
    Verdict v;
    // When the same flush is named for both, the crash outranks the failure.
    if (m_crashed) {
        v.action = Verdict::Action::Drop;
    } else if (m_flushes == m_crashFlush) {
        m_crashed = true;
        v.action = Verdict::Action::Drop;
    } else if (m_flushes == m_failFlush) {
        v.action = Verdict::Action::Fail;
        v.errorNumber = m_flushErr;
    }
    return v;
}

FaultPlan::Verdict FaultPlan::onSetEnd() {
    if (m_keepEvents) m_events.push_back({Event::SetEnd, 0, 0});
    Verdict v;
    if (m_crashed) v.action = Verdict::Action::Drop;
    return v;
}

FaultPlan::Verdict FaultPlan::onOpen() {
    Verdict v;
    // At or past the trigger, so the refusal persists; the zero test keeps an unset trigger from
    // refusing every open.
    if (++m_opens >= m_failOpen && m_failOpen != 0) {
        v.action = Verdict::Action::Fail;
        v.errorNumber = m_openErr;
    }
    return v;
}

FaultPlan::Verdict FaultPlan::onRename() {
    Verdict v;
    // Renames after a crash are not counted, since the increment sits in the other branch.
    if (m_crashed) {
        v.action = Verdict::Action::Drop;
    } else if (++m_renames == m_failRename) {
        v.action = Verdict::Action::Fail;
        v.errorNumber = m_renameErr;
    }
    return v;
}

}  // namespace gl::os
