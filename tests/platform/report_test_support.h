// Helpers for report engine tests: a page sink that keeps pages in memory,
// and lookups of the texts drawn on a page.
#pragma once

#include <QStringList>
#include <vector>

#include "platform/report_engine.h"

namespace gl::platform::testing {

class MemorySink : public PageSink {
public:
    bool takePage(const PageImage& page) override {
        pages.push_back(page);
        return true;
    }
    QString error() const override { return {}; }

    std::vector<int> numbers() const {
        std::vector<int> out;
        for (const PageImage& page : pages) out.push_back(page.number());
        return out;
    }

    std::vector<PageImage> pages;
};

inline QStringList textsOf(const PageImage& page) {
    QStringList texts;
    for (const PageStep& step : page.steps())
        if (step.kind == PageStep::Kind::Text) texts << step.text;
    return texts;
}

inline const PageStep* findText(const PageImage& page, const QString& text) {
    for (const PageStep& step : page.steps())
        if (step.kind == PageStep::Kind::Text && step.text == text) return &step;
    return nullptr;
}

}  // namespace gl::platform::testing
