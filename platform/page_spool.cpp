/*
 * Keeps encoded page images back to back in one temporary file and reads a page back by its
 * position. m_ends holds where each page ends, so a page's bytes run from the previous end (0 for
 * the first page) to its own, and both writing and reading seek there before touching the file.
 */
#include "platform/page_spool.h"

#include <QDir>

namespace gl::platform {

PageImageList::PageImageList() = default;

PageImageList::~PageImageList() = default;

bool PageImageList::open(const QString& folder) {
    clear();
    auto spool = std::make_unique<QTemporaryFile>(
        QDir(folder.isEmpty() ? QDir::tempPath() : folder).filePath(QStringLiteral("grooveledger-XXXXXX.glpages")));
    if (!spool->open()) {
        m_error = spool->errorString();
        return false;
    }
    m_spool = std::move(spool);
    m_error.clear();
    return true;
}

bool PageImageList::takePage(const PageImage& page) {
    if (!m_spool) {
        m_error = QStringLiteral("there is no spool file for the pages");
        return false;
    }
    m_encoded.clear();
    page.encode(m_encoded);
    // Writing starts at the last recorded end, not at the file's current position, so neither an
    // earlier page() nor a half-written page shifts the next one. With ends 100 and 250 the next
    // page starts at 250.
    const qint64 start = m_ends.empty() ? 0 : m_ends.back();
    // Written through at once, so that a full disk is noticed at the page it stops.
    if (!m_spool->seek(start) || m_spool->write(m_encoded) != m_encoded.size() || !m_spool->flush()) {
        m_error = m_spool->errorString();
        return false;
    }
    m_ends.push_back(start + m_encoded.size());
    return true;
}

std::optional<PageImage> PageImageList::page(std::size_t index) const {
    if (!m_spool || index >= m_ends.size()) return std::nullopt;
    const qint64 start = index == 0 ? 0 : m_ends[index - 1];
    if (!m_spool->seek(start)) return std::nullopt;
    const QByteArray bytes = m_spool->read(m_ends[index] - start);
    if (bytes.size() != m_ends[index] - start) return std::nullopt;
    return PageImage::decode(bytes);
}

QString PageImageList::spoolPath() const { return m_spool ? m_spool->fileName() : QString(); }

void PageImageList::clear() {
    m_spool.reset();
    m_ends.clear();
    m_encoded.clear();
}

}  // namespace gl::platform
