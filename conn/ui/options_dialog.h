// The options dialog (dialog 110): the Constrain and Center options of the dialogs a
// client shows, and the encoding of the client's texts (UTF-8 or a single-byte code
// page), for this session ("Apply (Session)") or saved in the user profile for every
// later connection ("Save (Global)"). F1 opens the options' section of qvconn's help.
#pragma once
#include <QDialog>

#include "conn/dialog_options.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace qv {

inline constexpr int DLG_OPTIONS = 110;
inline constexpr int OPT_CENTER = 111;
inline constexpr int OPT_APPLY = 112;
inline constexpr int OPT_CONSTRAIN = 113;
inline constexpr int OPT_SAVE = 114;
inline constexpr int OPT_CANCEL = 115;

// The tone that confirms a save to the profile.
inline constexpr int SAVED_TONE_HZ = 1800;
inline constexpr int SAVED_TONE_MS = 100;

class OptionsDialog : public QDialog {
public:
    // Reads the saved options into `options` (an absent entry leaves the live value)
    // and shows them; `mainClient` is the main window's client area, for placement.
    OptionsDialog(DialogOptions& options, QWidget* owner, const QWidget* mainClient);

    QCheckBox* constrainBox() const { return constrain_; }
    QCheckBox* centerBox() const { return center_; }
    QComboBox* encodingBox() const { return encoding_; }
    QPushButton* button(int id) const;

    // Places the dialog as the client's dialogs are placed; called when it is shown.
    void place();

private:
    void constrainClicked(bool checked);
    void takeChecks();
    void save();
    void apply();

    DialogOptions& options_;
    const QWidget* mainClient_;
    QCheckBox* constrain_;
    QCheckBox* center_;
    QComboBox* encoding_;
};

}  // namespace qv
