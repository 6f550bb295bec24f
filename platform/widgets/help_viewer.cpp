/*
 * Turns a plain text help file into a dialog with a topic list and a word search on the left and
 * the chosen topic as HTML on the right. buildHelpViewer finds the file, reads it whole and parses
 * it into a vector of topics; after that a topic is known by its index in the vector. Rows of the
 * contents list are those indexes, while search results carry theirs as item data, and both lists
 * end in the same show lambda. The signals are connected before the first row is selected, because
 * that selection is what fills the page.
 */
#include "platform/widgets/help_viewer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QListWidget>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/code_page.h"
#include "platform/dialog_units.h"

namespace gl::platform {

namespace {

std::string lowered(std::string text) {
    // std::tolower is undefined for negative values, which bytes above 127 become where char is
    // signed, hence the cast to unsigned char first.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A topic as HTML: lines run together into paragraphs at blank lines; lines
// that start with blanks stay lines of their own.
QString topicHtml(const HelpTopic& topic) {
    // Title and text are escaped before they are joined to the tags, so a "<" in the help file
    // shows as a character and cannot open a tag.
    QString html = "<h3>" + fromCodePage(topic.title).toHtmlEscaped() + "</h3><p>";
    std::istringstream in(topic.text);
    // True while the open paragraph has no text yet. It keeps a run of blank lines from making
    // several paragraphs and a paragraph from starting with a space or a line break.
    bool paragraphEmpty = true;
    for (std::string line; std::getline(in, line);) {
        const QString text = fromCodePage(line).toHtmlEscaped();
        // An empty line and one of spaces alone both give npos, so in the branches below
        // line.front() has a character to look at.
        if (line.find_first_not_of(' ') == std::string::npos) {
            if (!paragraphEmpty) html += "</p><p>";
            paragraphEmpty = true;
        } else if (line.front() == ' ') {
            // The indent is replaced by two hard spaces whatever its width: "Steps:" followed by "
            // open it" gives "Steps:<br>&nbsp;&nbsp;open it".
            html += (paragraphEmpty ? "" : "<br>") + QString("&nbsp;&nbsp;") + text.trimmed();
            paragraphEmpty = false;
        } else {
            html += (paragraphEmpty ? "" : " ") + text;
            paragraphEmpty = false;
        }
    }
    return html + "</p>";
}

}  // namespace

std::vector<HelpTopic> parseHelpText(const std::string& text) {
    std::vector<HelpTopic> topics;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // The viewer reads the file in binary mode, so lines ending in CR LF still carry the CR
        // here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // rfind with position 0 tests the start of the line alone. "## x" or "#x" is not a heading
        // and goes into the current topic's text.
        if (line.rfind("# ", 0) == 0) {
            topics.push_back({line.substr(2), {}});
        } else if (!topics.empty()) {
            // Lines ahead of the first heading belong to no topic and are dropped.
            topics.back().text += line + "\n";
        }
    }
    return topics;
}

std::vector<int> searchHelp(const std::vector<HelpTopic>& topics, const std::string& query) {
    std::vector<std::string> words;
    std::istringstream in(lowered(query));
    for (std::string word; in >> word;) words.push_back(word);
    std::vector<int> found;
    // A blank query finds nothing; without this return the test below would hold for each topic
    // and list them all.
    if (words.empty()) return found;
    for (std::size_t i = 0; i < topics.size(); ++i) {
        // The newline keeps a word from matching across the end of the title and the start of the
        // text. Words match anywhere inside others: "art" finds "Start".
        const std::string haystack = lowered(topics[i].title + "\n" + topics[i].text);
        bool all = true;
        for (const auto& word : words) all = all && haystack.find(word) != std::string::npos;
        if (all) found.push_back(static_cast<int>(i));
    }
    return found;
}

std::string locateHelpFile(const std::string& name) {
    const QString file = fromOsPath(name);
    if (name.empty() || QFileInfo::exists(file) || file.contains('/')) return name;
    QStringList folders;
    // The folders are tried in the order they are added and the first hit wins, so GL_DATA_DIR
    // overrides the folders near the program, and GL_SOURCE_DIR comes last.
    if (const char* data = std::getenv("GL_DATA_DIR")) folders << fromOsPath(data);
    const QString app = QCoreApplication::applicationDirPath();
    folders << app + "/data" << app + "/../data" << app + "/../share/grooveledger";
    if (const char* source = std::getenv("GL_SOURCE_DIR")) folders << fromOsPath(source) + "/data";
    for (const QString& folder : folders) {
        const QString candidate = QDir(folder).filePath(file);
        // cleanPath removes the "..": with the program in /opt/gl/bin, the last of its three
        // folders gives /opt/gl/share/grooveledger.
        if (QFileInfo::exists(candidate)) return toOsPath(QDir::cleanPath(candidate));
    }
    // The name goes back unchanged, so that opening it fails and the caller can name it in its
    // message.
    return name;
}

std::unique_ptr<QDialog> buildHelpViewer(const std::string& helpFile, HelpAction action) {
    const std::string path = locateHelpFile(helpFile);
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    auto topics = parseHelpText(content.str());
    // An unreadable file and one without a heading both end here. The placeholder keeps the list
    // from being empty, so row 0 exists below.
    if (topics.empty()) topics.push_back({"Help", "The help file " + helpFile + " could not be read.\n"});

    auto dialog = std::make_unique<QDialog>();
    dialog->setObjectName("helpviewer");
    dialog->setWindowTitle("GrooveLedger Help");
    // The program's own window font, for the lists and the pages alike.
    dialog->setFont(qtFont(FontSpec{}));
    auto* layout = new QHBoxLayout(dialog.get());
    auto* sideTabs = new QTabWidget(dialog.get());
    sideTabs->setObjectName("helptabs");
    auto* contents = new QListWidget();
    contents->setObjectName("contents");
    for (const auto& topic : topics) contents->addItem(fromCodePage(topic.title));
    auto* searchPage = new QWidget();
    auto* searchLayout = new QVBoxLayout(searchPage);
    auto* query = new QLineEdit(searchPage);
    query->setObjectName("query");
    query->setPlaceholderText("Words to find");
    auto* results = new QListWidget(searchPage);
    results->setObjectName("results");
    searchLayout->addWidget(new QLabel("&Type the words to find:", searchPage));
    searchLayout->addWidget(query);
    searchLayout->addWidget(results, 1);
    sideTabs->addTab(contents, "&Contents");
    sideTabs->addTab(searchPage, "&Search");
    auto* page = new QTextBrowser(dialog.get());
    page->setObjectName("page");
    layout->addWidget(sideTabs, 2);
    layout->addWidget(page, 3);
    // The topic lists are wide enough for the longest topic name.
    const int widest = contents->sizeHintForColumn(0) + 2 * contents->frameWidth() +
                       contents->verticalScrollBar()->sizeHint().width() + 8;
    contents->setMinimumWidth(widest);
    results->setMinimumWidth(widest);
    // The side tabs get 2 of 5 parts of the width, so the dialog needs 5/2 of the list's width:
    // widest 300 gives 790, while 200 gives 540 and is raised to 640.
    dialog->resize(std::max(640, widest * 5 / 2 + 40), 440);

    // The topics are captured by copy because the connections outlive this function's vector; page
    // belongs to the dialog.
    auto show = [topics, page](int index) {
        if (index < 0 || index >= static_cast<int>(topics.size())) return;
        page->setHtml(topicHtml(topics[static_cast<std::size_t>(index)]));
    };
    QObject::connect(contents, &QListWidget::currentRowChanged, page, show);
    QObject::connect(query, &QLineEdit::textChanged, results, [topics, results](const QString& text) {
        results->clear();
        for (int index : searchHelp(topics, toCodePage(text))) {
            auto* item = new QListWidgetItem(fromCodePage(topics[static_cast<std::size_t>(index)].title));
            // A result's row is not its topic index: with topics 2 and 5 found, row 1 has to lead
            // to topic 5.
            item->setData(Qt::UserRole, index);
            results->addItem(item);
        }
    });
    QObject::connect(results, &QListWidget::currentItemChanged, page, [show](QListWidgetItem* item, QListWidgetItem*) {
        // The item is null when no row is current; the page then keeps what it shows.
        if (item != nullptr) show(item->data(Qt::UserRole).toInt());
    });
    contents->setCurrentRow(0);
    if (action == HelpAction::Search) {
        sideTabs->setCurrentIndex(1);
        query->setFocus();
    }
    return dialog;
}

}  // namespace gl::platform
