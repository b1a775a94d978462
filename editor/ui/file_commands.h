// The File menu's commands on the session's document: Information, New, Open, Import
// Append, Import Replace, Save, Save as, Save & Exit and Exit, with their questions
// ("Save Changes First?", "File has changed! Save changes?", the Fixed-Absolute warning),
// the File Format dialog for new candidates, and the NoNew, NoOpen, NoSave and NoSaveAs
// refusals.
#pragma once
#include <QString>

#include <functional>

#include "editor/ui/editor_session.h"

class QWidget;

namespace qv {

class EditorView;

class FileCommands {
public:
    // How a file name is chosen: the system file dialog, or a stand-in in tests.
    // `saving` selects the save-as form; an empty answer is Cancel.
    using FileChooser = std::function<QString(QWidget* parent, const QString& title, const QString& start, bool saving)>;

    FileCommands(EditorSession& session, EditorView& view, QWidget* window, std::function<void()> onDocumentChanged);

    void setFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }
    // Switches the window to the hex view when a load finds binary data.
    void setBinaryHandler(std::function<void()> handler) { onBinary_ = std::move(handler); }

    void information();
    void newFile();
    void openFile();
    void importFile(bool replace);
    // Save (F2); true when the document was saved.
    bool save(bool checkFixedAbsolute = true);
    // Save as: true when the document was saved under the chosen name.
    bool saveAs();
    // Save & Exit (F3): true when the program may end.
    bool saveAndExit();
    // Exit (F4) and closing the window: true when the program may end.
    bool confirmExit();

private:
    Document& document() { return *session_.document; }
    // True when the document holds changes that Save or Save as could keep.
    bool canKeepChanges();
    // Yes to a question about changes: Save, or Save as when Save is refused (a
    // read-only file, or a load that ended early). True when the document was saved.
    bool saveOrSaveAs(bool checkFixedAbsolute);
    // Offers to save a modified document before it is replaced; false when the user
    // wanted it saved and the save failed or was cancelled: the document stays.
    bool offerSave(const QString& title);
    void replaceDocument(std::unique_ptr<Document> candidate);

    EditorSession& session_;
    EditorView& view_;
    QWidget* window_;
    std::function<void()> onDocumentChanged_;
    std::function<void()> onBinary_;
    FileChooser chooseFile_;
};

}  // namespace qv
