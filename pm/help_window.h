// The help of the Quorvane programs: HTML pages compiled into each program under
// ":/help/" (from help/ in the source tree) and one help window per process that shows
// them: a contents list of the pages and of the sections of the page shown, Back and
// Forward, and a search within the page. A page is named by its file and an optional
// section, "qvedit.html#keys". F1 in a window opens the page registered for it.
// GUI thread only.
#pragma once
#include <QString>
#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;
class QUrl;

namespace qv {

// Pages every program carries.
inline constexpr char HELP_INDEX_PAGE[] = "index.html";
inline constexpr char USING_HELP_PAGE[] = "using_help.html";

// True when the help pages are part of this program.
bool helpAvailable();
// True when `page` is one of the pages (its section is not looked at).
bool helpPageExists(const QString& page);

// The help window's title in this program ("QVEDIT Help"); "Help" until it is set.
void setHelpTitle(const QString& title);

// Opens the help window at `page`, or shows `page` in the one already open, and brings
// it to the front. While a modal window runs, the help window becomes its child, so that
// it takes the keyboard and the mouse. False, and nothing shown, for a page the program
// does not have.
bool showHelp(const QString& page);

// F1 in `window` (while it or one of its parts has the keyboard) opens `page`.
void addHelpKey(QWidget* window, const QString& page);

class HelpWindow;
// The help window now open, or null.
HelpWindow* openHelpWindow();

class HelpWindow : public QWidget {
public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // Shows `page` (a section of the page shown scrolls there); false for a page that
    // does not exist.
    bool showPage(const QString& page);
    // The page shown, with its section when one was asked for: "qvedit.html#keys".
    QString currentPage() const;

    // Finds the search field's text after the current match (before it when
    // `backwards`), going round the page's end; false, with "Not found" shown, when the
    // page does not hold it.
    bool findInPage(bool backwards);

    QTextBrowser* browser() const { return browser_; }
    QTreeWidget* contents() const { return contents_; }
    QLineEdit* searchField() const { return search_; }
    QAction* backAction() const { return back_; }
    QAction* forwardAction() const { return forward_; }
    QLabel* searchStatus() const { return searchStatus_; }

private:
    void pageChanged(const QUrl& source);
    void listSections(QTreeWidgetItem* pageItem);
    void contentsChosen(QTreeWidgetItem* item);

    QTextBrowser* browser_;
    QTreeWidget* contents_;
    QLineEdit* search_;
    QLabel* searchStatus_;
    QAction* back_;
    QAction* forward_;
};

}  // namespace qv
