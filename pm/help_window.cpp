// The help window and the F1 key; see help_window.h.
#include "pm/help_window.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSplitter>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "pm/focus_guard.h"

namespace qv {

namespace {

// HELP_FOLDER is the resource folder that holds the pages on disk, and HELP_URL is the same folder
// as a URL for the browser. Page names are joined to either one.
constexpr char HELP_FOLDER[] = ":/help/";
constexpr char HELP_URL[] = "qrc:/help/";
// Each contents entry stores its page here as a file name, with "#anchor" added for a section; the
// form matches currentPage() so the two can be compared.
constexpr int PAGE_ROLE = Qt::UserRole;

// Only one help window exists at a time. QPointer turns null when the window deletes itself on
// close, and showHelp then builds a new one.
QPointer<HelpWindow> shownWindow;

QString& helpTitle() {
    static QString title = QStringLiteral("Help");
    return title;
}

// Drops any "#section" part: "keys.html#copy" gives "keys.html".
QString fileOf(const QString& page) { return page.section(QLatin1Char('#'), 0, 0); }

// The title of a page as its <title> gives it.
QString pageTitle(const QString& file) {
    QFile source(QString::fromLatin1(HELP_FOLDER) + file);
    if (!source.open(QIODevice::ReadOnly)) return file;
    QTextDocument document;
    // The resource is parsed as HTML only to read its <title>; a missing file or an empty title
    // falls back to the file name.
    document.setHtml(QString::fromUtf8(source.readAll()));
    const QString title = document.metaInformation(QTextDocument::DocumentTitle);
    return title.isEmpty() ? file : title;
}

// The window the help window belongs to now: the modal window that runs (a window
// outside it would take no input), else none.
QWidget* wantedParent() { return QApplication::activeModalWidget(); }

}  // namespace

bool helpAvailable() { return helpPageExists(QString::fromLatin1(HELP_INDEX_PAGE)); }

bool helpPageExists(const QString& page) {
    const QString file = fileOf(page);
    // Names containing '/' are refused, so only files directly in the help folder are shown. The
    // section part is not checked.
    if (file.isEmpty() || file.contains(QLatin1Char('/'))) return false;
    return QFile::exists(QString::fromLatin1(HELP_FOLDER) + file);
}

void setHelpTitle(const QString& title) { helpTitle() = title; }

bool showHelp(const QString& page) {
    if (!helpPageExists(page)) return false;
    QWidget* parent = wantedParent();
    // The window is reparented to the modal window now running. Qt::Window keeps it top-level, and
    // because setParent hides a widget, the show() below is needed each time.
    if (shownWindow == nullptr) {
        shownWindow = new HelpWindow(parent);
    } else if (shownWindow->parentWidget() != parent) {
        shownWindow->setParent(parent, Qt::Window);
    }
    shownWindow->showPage(page);
    shownWindow->show();
    raiseWindow(shownWindow);
    return true;
}

void addHelpKey(QWidget* window, const QString& page) {
    auto* key = new QAction(window);
    key->setShortcut(QKeySequence(Qt::Key_F1));
    // WindowShortcut makes F1 work anywhere inside that window. The page is captured by value when
    // the key is added.
    key->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(key, &QAction::triggered, window, [page] { showHelp(page); });
    window->addAction(key);
}

HelpWindow* openHelpWindow() { return shownWindow.data(); }

HelpWindow::HelpWindow(QWidget* parent)
    : QWidget(parent, Qt::Window),
      browser_(new QTextBrowser),
      contents_(new QTreeWidget),
      search_(new QLineEdit),
      searchStatus_(new QLabel) {
    // Deleted on close, which clears `shownWindow` so the next showHelp starts fresh.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(helpTitle());
    resize(860, 620);

    auto* tools = new QToolBar;
    back_ = tools->addAction(QStringLiteral("Back"), browser_, &QTextBrowser::backward);
    back_->setShortcut(QKeySequence::Back);
    back_->setToolTip(QStringLiteral("Back (Alt+Left)"));
    forward_ = tools->addAction(QStringLiteral("Forward"), browser_, &QTextBrowser::forward);
    forward_->setShortcut(QKeySequence::Forward);
    forward_->setToolTip(QStringLiteral("Forward (Alt+Right)"));
    // These start disabled because the browser reports history only when it changes.
    back_->setEnabled(false);
    forward_->setEnabled(false);
    connect(browser_, &QTextBrowser::backwardAvailable, back_, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QAction::setEnabled);
    tools->addSeparator();
    auto* findLabel = new QLabel(QStringLiteral("&Find in page: "));
    findLabel->setBuddy(search_);
    tools->addWidget(findLabel);
    search_->setClearButtonEnabled(true);
    search_->setMaximumWidth(260);
    tools->addWidget(search_);
    QAction* previous = tools->addAction(QStringLiteral("Previous"), this, [this] { findInPage(true); });
    previous->setShortcut(QKeySequence::FindPrevious);
    previous->setToolTip(QStringLiteral("Previous match (Shift+F3)"));
    QAction* next = tools->addAction(QStringLiteral("Next"), this, [this] { findInPage(false); });
    next->setShortcut(QKeySequence::FindNext);
    next->setToolTip(QStringLiteral("Next match (F3 or Enter)"));
    tools->addWidget(searchStatus_);
    auto* focusSearch = new QAction(this);
    focusSearch->setShortcut(QKeySequence::Find);
    connect(focusSearch, &QAction::triggered, this, [this] {
        search_->setFocus();
        search_->selectAll();
    });
    addAction(focusSearch);
    connect(search_, &QLineEdit::returnPressed, this, [this] { findInPage(false); });
    connect(search_, &QLineEdit::textChanged, searchStatus_, &QLabel::clear);

    contents_->setHeaderHidden(true);
    contents_->setColumnCount(1);
    // One top-level entry per .html file, in name order, titled from each page's <title>.
    const QStringList files = QDir(QString::fromLatin1(HELP_FOLDER)).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        auto* item = new QTreeWidgetItem(contents_, {pageTitle(file)});
        item->setData(0, PAGE_ROLE, file);
    }
    connect(contents_, &QTreeWidget::itemActivated, this, &HelpWindow::contentsChosen);
    // Both signals are connected, so keyboard activation and single clicks both work;
    // contentsChosen drops the repeat when one gesture emits both.
    connect(contents_, &QTreeWidget::itemClicked, this, &HelpWindow::contentsChosen);

    browser_->setOpenExternalLinks(false);
    connect(browser_, &QTextBrowser::sourceChanged, this, &HelpWindow::pageChanged);

    auto* split = new QSplitter;
    split->addWidget(contents_);
    split->addWidget(browser_);
    split->setStretchFactor(1, 1);
    split->setSizes({220, 640});
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->addWidget(tools);
    column->addWidget(split);

    // F1 in the help window explains the help window.
    addHelpKey(this, QString::fromLatin1(USING_HELP_PAGE));
}

bool HelpWindow::showPage(const QString& page) {
    if (!helpPageExists(page)) return false;
    // Only existing pages are loaded; the fragment in `page` scrolls the browser to that section.
    browser_->setSource(QUrl(QString::fromLatin1(HELP_URL) + page));
    return true;
}

QString HelpWindow::currentPage() const {
    const QUrl source = browser_->source();
    // Rebuilds the "file#anchor" form stored in PAGE_ROLE so that contentsChosen can compare
    // entries with the page shown.
    return source.hasFragment() ? source.fileName() + QLatin1Char('#') + source.fragment() : source.fileName();
}

bool HelpWindow::findInPage(bool backwards) {
    const QString text = search_->text();
    searchStatus_->clear();
    if (text.isEmpty()) return false;
    const QTextDocument::FindFlags flags = backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    if (browser_->find(text, flags)) return true;
    // Round the end of the page: once more from the other end.
    const QTextCursor before = browser_->textCursor();
    // If the first search fails, it is repeated once from the start (or from the end when
    // searching backwards). If that also fails, the cursor is put back where it was.
    QTextCursor restart(browser_->document());
    restart.movePosition(backwards ? QTextCursor::End : QTextCursor::Start);
    browser_->setTextCursor(restart);
    if (browser_->find(text, flags)) return true;
    browser_->setTextCursor(before);
    searchStatus_->setText(QStringLiteral("  Not found"));
    return false;
}

// `source` is the page now shown (source() still names the one before while the
// signal runs).
void HelpWindow::pageChanged(const QUrl& source) {
    const QString file = source.fileName();
    const QString title = browser_->documentTitle();
    setWindowTitle(title.isEmpty() ? helpTitle() : helpTitle() + QStringLiteral(" - ") + title);
    searchStatus_->clear();
    for (int i = 0; i < contents_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = contents_->topLevelItem(i);
        // Sections are listed only under the page that is shown; every other page loses its
        // children on each change.
        qDeleteAll(item->takeChildren());
        if (item->data(0, PAGE_ROLE).toString() != file) continue;
        listSections(item);
        item->setExpanded(true);
        contents_->setCurrentItem(item);
    }
}

// The page's sections: its second-level headings that carry an id.
void HelpWindow::listSections(QTreeWidgetItem* pageItem) {
    const QString file = pageItem->data(0, PAGE_ROLE).toString();
    for (QTextBlock block = browser_->document()->begin(); block.isValid(); block = block.next()) {
        // Only level-2 headings that carry an anchor are listed, and each entry uses the first
        // anchor.
        if (block.blockFormat().headingLevel() != 2) continue;
        const QStringList anchors = block.charFormat().anchorNames();
        if (anchors.isEmpty()) continue;
        auto* item = new QTreeWidgetItem(pageItem, {block.text()});
        item->setData(0, PAGE_ROLE, file + QLatin1Char('#') + anchors.first());
    }
}

void HelpWindow::contentsChosen(QTreeWidgetItem* item) {
    // A click and the activation of a double click name the same place once.
    if (item == nullptr || item->data(0, PAGE_ROLE).toString() == currentPage()) return;
    // Loading the page triggers pageChanged, which rebuilds the section list and selects the
    // entry.
    showPage(item->data(0, PAGE_ROLE).toString());
}

}  // namespace qv
