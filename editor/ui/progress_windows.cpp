// The load and save progress windows and their worker threads; see progress_windows.h.
#include "editor/ui/progress_windows.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "editor/command_line.h"
#include "editor/document_io.h"
#include "editor/ui/editor_messages.h"
#include "pm/dialog_placement.h"
#include "platform/tone.h"

namespace qv {

namespace {

// This is shared by every progress window, so setClosingDelay affects each later closeSoon.
int closingDelayMs = 1000;

// The low tone sounds when the loader cannot open the file or the saver gets CannotOpen.
constexpr int NOT_OPENED_HZ = 300;
constexpr int NOT_OPENED_MS = 100;

// A 64-bit value travels as two 32-bit params, low then high, and handle() joins them again. For
// example, 0x140000000 goes as param1 0x40000000 and param2 1.
void post(const char* window, uint32_t number, uint64_t value = 0) {
    postWindowMessage(window, WindowMessage{number, uint32_t(value), uint32_t(value >> 32), {}, {}});
}

// Posts the bytes done at most once per percent of `total` (or per MiB when unknown).
ProgressHook progressPoster(const char* window, uint64_t total) {
    // The step is a hundredth of the total but never below 1, and 1 MiB when the total is unknown.
    // For example, a total of 250000 gives a step of 2500, and a total of 50 gives 1.
    const uint64_t step = std::max<uint64_t>(total / 100, total == 0 ? 1 << 20 : 1);
    return [window, step, last = uint64_t(0)](uint64_t done) mutable {
        // Because last is 0 at first, the first call always posts. After that, a post is made only
        // once `step` more bytes are done. The hook runs on the worker thread, and post hands the
        // value to the window's thread.
        if (done - last < step && last != 0) return;
        last = done;
        post(window, UM_TRANSFER_PROGRESS, done);
    };
}

}  // namespace

// ---- ProgressWindow ----

void ProgressWindow::setClosingDelay(int ms) { closingDelayMs = ms; }

// The widgets are made without a parent; the layouts below reparent them to the dialog.
ProgressWindow::ProgressWindow(const Document& document, const char* name, QWidget* parent)
    : QDialog(parent),
      fileName_(new QLineEdit(QString::fromStdString(document.fileName))),
      firstWord_(new QLabel),
      secondWord_(new QLabel),
      status_(new QLabel),
      bar_(new QProgressBar),
      bytes_(new QLabel),
      ok_(nullptr),
      name_(name) {
    setWindowTitle(QStringLiteral("File Information..."));
    setModal(true);
    fileName_->setReadOnly(true);
    fileName_->setMinimumWidth(320);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* form = new QFormLayout;
    form->addRow(firstWord_, secondWord_);
    form->addRow(status_);
    form->addRow(bar_);
    form->addRow(bytes_);
    auto* column = new QVBoxLayout(this);
    column->addWidget(fileName_);
    column->addLayout(form);
    column->addWidget(buttons);
    bar_->setTextVisible(false);
    showFormat(document.format);
    // Messages posted under name_ reach handle() through this inbox, a child of the dialog, until
    // the destructor unregisters the name.
    auto* inbox = new WindowMessageInbox([this](WindowMessage& message) { handle(message); }, this);
    registerWindow(name_, inbox);
}

ProgressWindow::~ProgressWindow() { unregisterWindow(name_); }

// The worker must be joined before its std::thread is destroyed. Derived destructors call this
// while their report and view members still exist. Clearing working_ lets reject() close the
// window.
void ProgressWindow::joinWorker() {
    if (worker_.joinable()) worker_.join();
    working_ = false;
}

QString ProgressWindow::status() const { return status_->text(); }

void ProgressWindow::setStatus(const QString& status) {
    status_->setText(status);
    emit statusChanged(status);
}

void ProgressWindow::showFormat(const RecordFormat& format) {
    firstWord_->setText(QString::fromStdString(formatFirstWord(format)));
    secondWord_->setText(QString::fromStdString(formatSecondWord(format)));
}

void ProgressWindow::setTotal(uint64_t total) {
    total_ = total;
    // A bar of per-mille steps; with no known total it runs as a busy bar.
    bar_->setRange(0, total == 0 ? 0 : 1000);
    bar_->setValue(0);
}

void ProgressWindow::showProgress(uint64_t done) {
    // For example, 250 bytes done of 1000 gives 250 per mille. A done count above the total is
    // held at 1000.
    if (total_ > 0) bar_->setValue(int(std::min<uint64_t>(done * 1000 / total_, 1000)));
    bytes_->setText(total_ > 0 ? QStringLiteral("%1 of %2 bytes").arg(done).arg(total_)
                               : QStringLiteral("%1 bytes").arg(done));
}

void ProgressWindow::hideProgress() {
    bar_->hide();
    bytes_->hide();
}

void ProgressWindow::showDetail(const QString& detail) { bytes_->setText(detail); }

// The timer is tied to this window, so it is dropped if the window goes first.
void ProgressWindow::closeSoon() { QTimer::singleShot(closingDelayMs, this, &QDialog::accept); }

void ProgressWindow::reject() {
    // Esc and the close box do nothing while the worker runs or OK is disabled.
    if (!working_ && ok_->isEnabled()) QDialog::reject();
}

// ---- LoadWindow ----

LoadWindow::LoadWindow(EditorSession& session, std::function<void()> onBinary, QWidget* parent)
    : ProgressWindow(*session.document, LOAD_WINDOW_NAME, parent), session_(session), onBinary_(std::move(onBinary)) {
    Document& document = *session.document;
    // A document that is already loaded starts no worker. The window only shows its state, so
    // working_ is cleared here, since no thread will end.
    if (session.ready()) {
        working_ = false;
        setStatus(!document.handle                      ? QStringLiteral("New")
                  : document.has(DocFlags::ReadOnly) ? QStringLiteral("Loaded (Read Only)")
                                                       : QStringLiteral("Loaded"));
        hideProgress();
        return;
    }
    setStatus(QStringLiteral("Loading..."));
    okButton()->setEnabled(false);
    const QFileInfo file(QString::fromStdString(document.fileName));
    // Only a regular file has a known size; a pipe or anything else gets the busy bar.
    setTotal(!isPipeName(document.fileName) && file.isFile() ? uint64_t(file.size()) : 0);
    session.loading = true;
    session.view.documentReady = false;
    // The worker writes only loaderView_ and report_, never session.view, and reaches the window
    // only by posts. LOAD_BINARY lets onBinary run on the window's thread. UM_WORKER_ENDED is
    // posted last, after the outcome.
    worker_ = std::thread([this, &document, total = uint64_t(file.size())] {
        report_ = loadDocument(
            document, loaderView_, [] { post(LOAD_WINDOW_NAME, LOAD_BINARY); },
            progressPoster(LOAD_WINDOW_NAME, total));
        if (report_.result == LoadResult::NotOpened) tone(NOT_OPENED_HZ, NOT_OPENED_MS);
        // NotOpened does not count as a failure; the document is new.
        const bool failed = report_.result != LoadResult::Loaded && report_.result != LoadResult::NotOpened;
        post(LOAD_WINDOW_NAME, failed ? LOAD_FAILED : LOAD_DONE);
        post(LOAD_WINDOW_NAME, UM_WORKER_ENDED);
    });
}

void LoadWindow::handle(WindowMessage& message) {
    switch (message.number) {
    // The two params are joined back into the 64-bit byte count split by post.
    case UM_TRANSFER_PROGRESS: showProgress(uint64_t(message.param1) | uint64_t(message.param2) << 32); return;
    case LOAD_BINARY:
        showFormat(session_.document->format);
        if (onBinary_) onBinary_();
        return;
    case LOAD_DONE:
    case LOAD_FAILED: return;  // the status follows with the worker's end, when the document is free
    case UM_WORKER_ENDED: break;
    default: return;
    }
    // Joining before reading report_ and loaderView_ ensures the worker's writes are complete and
    // visible here.
    joinWorker();
    // The loader's cursor state replaces the session's, and only now is the document marked ready.
    session_.view = loaderView_;
    session_.view.documentReady = true;
    session_.loading = false;
    setStatus(QString::fromStdString(loadStatusText(*session_.document, report_.result)));
    if (report_.result != LoadResult::Loaded && report_.result != LoadResult::NotOpened)
        showDetail(QString::fromStdString(report_.status.message));
    okButton()->setEnabled(true);
    // After NotOpened the window stays open until OK, alongside the low tone. Any other outcome
    // closes after the delay.
    if (report_.result != LoadResult::NotOpened) closeSoon();
}

// ---- SaveWindow ----

SaveWindow::SaveWindow(EditorSession& session, QWidget* parent)
    : ProgressWindow(*session.document, SAVE_WINDOW_NAME, parent),
      pipeMode_(isPipeName(session.document->fileName)),
      saveNumber_(pipeMode_ ? session.document->pipeSaves + 1 : 0) {
    // In pipe mode, saveNumber_ is one past the session's count of pipe saves. Outside pipe mode
    // it is 0, which is what every post from this worker carries in param1.
    Document& document = *session.document;
    setStatus(QStringLiteral("Saving..."));
    okButton()->setEnabled(false);
    // The total comes from the layout the document will be written in, pipe or file.
    const uint64_t total = savedByteCount(document, pipeMode_ ? RecordLayout::Pipe : RecordLayout::File);
    setTotal(total);
    worker_ = std::thread([this, &document, total] {
        report_ = saveDocument(document, progressPoster(SAVE_WINDOW_NAME, total));
        if (report_.result == SaveResult::CannotOpen) tone(NOT_OPENED_HZ, NOT_OPENED_MS);
        // In pipe mode a successful write posts nothing here, so SAVE_DONE has to come from
        // outside with this save's number. A failure is posted in both modes.
        if (!report_.ok()) post(SAVE_WINDOW_NAME, SAVE_FAILED, saveNumber_);
        else if (!pipeMode_) post(SAVE_WINDOW_NAME, SAVE_DONE, saveNumber_);
        post(SAVE_WINDOW_NAME, UM_WORKER_ENDED);
    });
}

void SaveWindow::handle(WindowMessage& message) {
    switch (message.number) {
    case UM_TRANSFER_PROGRESS: showProgress(uint64_t(message.param1) | uint64_t(message.param2) << 32); return;
    case UM_WORKER_ENDED:
        // The worker's end changes no status; in pipe mode the status waits for the outcome
        // message.
        joinWorker();
        // In pipe mode the outcome comes from the connection program; the window can
        // be closed meanwhile so that a lost answer never locks the editor.
        okButton()->setEnabled(true);
        if (!report_.ok()) showDetail(QString::fromStdString(report_.status.message));
        return;
    default: break;
    }
    // An outcome of an earlier save, come late, is not this save's.
    if (message.param1 != saveNumber_) return;
    switch (message.number) {
    case SAVE_DONE:
        setStatus(QStringLiteral("Saved!"));
        saved_ = true;
        okButton()->setEnabled(true);
        // Success sounds a high tone and failure a low one.
        tone(2500, 50);
        // A pipe-mode window stays open after success until the user or SAVE_CLOSE closes it.
        if (!pipeMode_) closeSoon();
        return;
    case SAVE_FAILED:
        setStatus(QStringLiteral("Error Saving!"));
        saved_ = false;
        okButton()->setEnabled(true);
        tone(600, 50);
        return;
    case SAVE_CLOSE: accept(); return;
    default: return;
    }
}

// adjustSize runs before placeCentered so that the size being centred is final. On return, the
// window's destructor joins the loader.
void runLoadWindow(EditorSession& session, std::function<void()> onBinary, QWidget* parent) {
    LoadWindow window(session, std::move(onBinary), parent);
    window.adjustSize();
    placeCentered(&window);
    window.exec();
}

// saved() is read after exec, before the destructor joins the saver.
bool runSaveWindow(EditorSession& session, QWidget* parent) {
    SaveWindow window(session, parent);
    window.adjustSize();
    placeCentered(&window);
    window.exec();
    return window.saved();
}

}  // namespace qv
