// The two "File Information..." windows. The load window starts the loader thread and
// reports how the load went ("Loading...", "Loaded", "Loaded (Read Only)", "New (Not
// Found)", "New (Empty)", "Error Loading!"), or, for a loaded document, shows its state.
// The save window starts the saver thread and reports "Saving...", "Saved!" or "Error
// Saving!". Both are modal, show a bar of the bytes done, and hear their worker only
// through posted window messages, so the window never freezes.
#pragma once
#include <QDialog>

#include <functional>
#include <thread>

#include "editor/document_file.h"
#include "editor/ui/editor_session.h"
#include "pm/window_messages.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace qv {

class ProgressWindow : public QDialog {
    Q_OBJECT
public:
    QString status() const;
    QPushButton* okButton() const { return ok_; }
    // Closes the window after `ms` (the worker's closing delay); tests shorten it.
    static void setClosingDelay(int ms);

signals:
    void statusChanged(const QString& status);

protected:
    ProgressWindow(const Document& document, const char* name, QWidget* parent);
    ~ProgressWindow() override;
    void setStatus(const QString& status);
    void showFormat(const RecordFormat& format);
    void showProgress(uint64_t done);
    void setTotal(uint64_t total);
    void hideProgress();
    void showDetail(const QString& detail);  // what went wrong, under the status
    void closeSoon();
    void reject() override;  // Esc and the close box: only once the work is over
    virtual void handle(WindowMessage& message) = 0;
    void joinWorker();

    std::thread worker_;
    bool working_ = true;

private:
    QLineEdit* fileName_;
    QLabel* firstWord_;
    QLabel* secondWord_;
    QLabel* status_;
    QProgressBar* bar_;
    QLabel* bytes_;
    QPushButton* ok_;
    uint64_t total_ = 0;
    const char* name_;
};

class LoadWindow : public ProgressWindow {
    Q_OBJECT
public:
    // Starts loading the session's document, unless it is ready (File Information).
    // `onBinary` runs on the window thread when the load switches to the hex view.
    LoadWindow(EditorSession& session, std::function<void()> onBinary, QWidget* parent);
    ~LoadWindow() override { joinWorker(); }

protected:
    void handle(WindowMessage& message) override;

private:
    EditorSession& session_;
    ViewState loaderView_;  // the loader's own cursor state, taken over when it ends
    LoadReport report_;     // written by the loader before it posts its end
    std::function<void()> onBinary_;
};

class SaveWindow : public ProgressWindow {
    Q_OBJECT
public:
    SaveWindow(EditorSession& session, QWidget* parent);
    ~SaveWindow() override { joinWorker(); }
    // True once the save is known to have succeeded (in pipe mode: SAVE_DONE arrived).
    bool saved() const { return saved_; }

protected:
    void handle(WindowMessage& message) override;

private:
    bool pipeMode_;
    uint32_t saveNumber_;  // in pipe mode the number the save's outcome names, else 0
    bool saved_ = false;
    SaveReport report_;  // written by the saver before it posts
};

// Runs the load window modally; returns when it closes (the document is then ready).
void runLoadWindow(EditorSession& session, std::function<void()> onBinary, QWidget* parent);
// Runs the save window modally; true when the save succeeded.
bool runSaveWindow(EditorSession& session, QWidget* parent);

}  // namespace qv
