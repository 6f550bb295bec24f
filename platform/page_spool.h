// The kept pages of a report run (its PRINTPREVIEWQUEUE): page images
// appended in page order to one temporary spool file, with the place of each
// page in it, read back by their position for the preview and the printer.
// One file for the whole run keeps a report of a quarter of a million pages
// from making as many files, and its memory is one offset per page.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryFile>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "platform/report_page.h"

namespace gl::platform {

// Where finished, kept pages go.
class PageSink {
public:
    virtual ~PageSink() = default;
    // false when the page could not be kept; error() then says why.
    virtual bool takePage(const PageImage& page) = 0;
    virtual QString error() const = 0;
};

class PageImageList : public PageSink {
public:
    PageImageList();
    ~PageImageList() override;
    PageImageList(const PageImageList&) = delete;
    PageImageList& operator=(const PageImageList&) = delete;

    // Starts an empty spool file in folder (the system's temporary folder
    // when empty), dropping any pages held before. false and error() when
    // the file cannot be made.
    bool open(const QString& folder = {});
    // Appends the page to the spool file; false and error() when it cannot
    // be written whole (a full disk), or when the list is not open.
    bool takePage(const PageImage& page) override;
    QString error() const override { return m_error; }

    std::size_t size() const { return m_ends.size(); }
    // Bytes of page images in the spool file.
    qint64 spoolBytes() const { return m_ends.empty() ? 0 : m_ends.back(); }
    bool empty() const { return m_ends.empty(); }
    // The page at index (0 for the first kept page); nothing when the index
    // is out of range or the spool file cannot be read back.
    std::optional<PageImage> page(std::size_t index) const;
    // The spool file's path while the list is open; empty otherwise. (The
    // file may have no name in its folder until this asks for one.)
    QString spoolPath() const;

    // Forgets every page and removes the spool file.
    void clear();

private:
    std::unique_ptr<QTemporaryFile> m_spool;
    std::vector<qint64> m_ends;  // where each page's bytes end in the spool file
    QByteArray m_encoded;        // reused from page to page
    QString m_error;
};

}  // namespace gl::platform
