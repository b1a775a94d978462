// Creating a QDialog and its controls from dialog template bytes, and turning the
// controls' Qt signals into the dialog's plain signals.
#include "pm/template_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <algorithm>
#include <cerrno>

#include "pm/control_properties.h"
#include "pm/controls.h"
#include "pm/dialog_frame.h"
#include "pm/dialog_template.h"
#include "pm/menu_template.h"

namespace qv {

// The scale comes from the font's metrics, so it must be taken once the dialog has its final font.
DialogUnitScale dialogUnitScale(const QFont& font) {
    const QFontMetrics metrics(font);
    return {metrics.averageCharWidth(), metrics.height()};
}

// Each product is divided with integer truncation, and y is flipped. With charWidth 8, charHeight
// 16, x=10, y=20, cx=40, cy=10 and parentHeight 300, left is 20, bottom is 40, the size is 80 by
// 20, and the top edge is 300 - 40 - 20 = 240.
QRect pixelRect(const DialogUnitScale& scale, int x, int y, int cx, int cy, int parentHeight) {
    const int left = x * scale.charWidth / 4;
    const int bottom = y * scale.charHeight / 8;
    const int width = cx * scale.charWidth / 4;
    const int height = cy * scale.charHeight / 8;
    return QRect(left, parentHeight - bottom - height, width, height);
}

QFont monospacedFont(int points) {
    const QString preferred = QStringLiteral("DejaVu Sans Mono");
    // The preferred face is used only when it is installed; otherwise the platform's fixed font is
    // used. Either way, the style hint and the fixed-pitch flag keep font matching on a monospaced
    // face.
    QFont font = QFontDatabase::families().contains(preferred) ? QFont(preferred)
                                                                : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSize(points);
    return font;
}

TemplateDialog::TemplateDialog(QWidget* parent) : QDialog(parent) {}

int TemplateDialog::dialogId() const { return windowIdOf(this); }

int TemplateDialog::menuMarker() const { return markerOf(this); }

QWidget* TemplateDialog::control(int controlId) const { return findControl(this, controlId); }

QMenuBar* TemplateDialog::menuBar() const { return menuBar_; }

// This file installs the filter on push buttons, entry fields, list boxes and edit boxes. Every
// event goes on to the base filter, except Enter on a push button, which is consumed here.
bool TemplateDialog::eventFilter(QObject* watched, QEvent* event) {
    auto* control = qobject_cast<QWidget*>(watched);
    const ControlKind kind = controlKind(control);
    const int id = windowIdOf(control);
    switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut: {
            // A context menu taking the focus for a moment is no change of field.
            if (static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason) break;
            if (kind != ControlKind::EntryField && kind != ControlKind::MultiLineEdit) break;
            if (event->type() == QEvent::FocusIn) {
                emit editFocusGained(id);
            } else {
                emit editFocusLost(id);
            }
            break;
        }
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key != Qt::Key_Return && key != Qt::Key_Enter) break;
            // Enter in a list box reports listEntered and still reaches the list itself.
            if (kind == ControlKind::ListBox) emit listEntered(id);
            // A focused push button is pressed by Enter; no button is the dialog's default.
            if (kind == ControlKind::PushButton) {
                static_cast<QPushButton*>(control)->click();
                return true;
            }
            break;
        }
        default:
            break;
    }
    return QDialog::eventFilter(watched, event);
}

// Builds the widgets of one template into a TemplateDialog.
struct DialogBuilder {
    // The dialog whose signals all control connections emit. It is also their context object, so
    // the connections end when it is destroyed.
    TemplateDialog* dialog;
    // Zero until setUpFrame fills it from the dialog's font, so controls may be placed only after
    // setUpFrame.
    DialogUnitScale scale;

    // Every widget the builder makes, the dialog included, is tagged, so each one carries its
    // kind, window id and marker.
    static void tag(QWidget* widget, ControlKind kind, const TemplateItem& item) {
        widget->setProperty(PROPERTY_KIND, int(kind));
        widget->setProperty(PROPERTY_WINDOW_ID, int(item.id));
        widget->setProperty(PROPERTY_MARKER, markerNumber(item));
    }

    static void applyFont(QWidget* widget, const TemplateItem& item) {
        FontSpec spec;
        // A missing or unreadable font parameter leaves the widget with the font it inherits.
        if (!parseFontNameSize(presParamText(item, PP_FONTNAMESIZE), spec)) return;
        if (spec.faceName == "System Monospaced") {
            widget->setFont(monospacedFont(spec.points));
        } else {
            widget->setFont(QFont(QString::fromStdString(spec.faceName), spec.points));
        }
    }

    // A control is never larger than the dialog that shows it: what lies beyond is clipped
    // anyway, and an absurd size would only cost memory.
    QRect rectOf(const TemplateItem& item, const QWidget* parent) const {
        // Only the size is clamped; the position is kept, so a control may still lie partly
        // outside and be clipped. y is flipped against the parent's height at this moment.
        QRect rect = pixelRect(scale, item.x, item.y, item.cx, item.cy, parent->height());
        rect.setSize(rect.size().boundedTo(dialog->size()));
        return rect;
    }

    // Only the primary-style bits choose the kind. Any value that is not a check box or radio
    // style gives a push button.
    static ControlKind buttonKind(uint32_t style) {
        switch (style & BS_PRIMARYSTYLES) {
            case BS_CHECKBOX:
            case BS_AUTOCHECKBOX:
            case BS_3STATE:
            case BS_AUTO3STATE:
                return ControlKind::CheckBox;
            case BS_RADIOBUTTON:
            case BS_AUTORADIOBUTTON:
                return ControlKind::RadioButton;
            default:
                return ControlKind::PushButton;
        }
    }

    QWidget* makeButton(const TemplateItem& item, QWidget* parent) {
        const ControlKind kind = buttonKind(item.style);
        const QString text = mnemonicText(item.text);
        const int id = item.id;
        QAbstractButton* button = nullptr;
        if (kind == ControlKind::PushButton) {
            auto* push = new QPushButton(text, parent);
            // With auto-default off, Enter cannot press a button that lacks the focus. The filter
            // installed next presses the focused button instead.
            push->setAutoDefault(false);
            push->installEventFilter(dialog);
            QObject::connect(push, &QPushButton::clicked, dialog, [d = dialog, id] { emit d->pushButtonClicked(id); });
            button = push;
        } else {
            if (kind == ControlKind::CheckBox) {
                auto* box = new QCheckBox(text, parent);
                const uint32_t buttonStyle = item.style & BS_PRIMARYSTYLES;
                // Only the three-state styles let the box take the partial state.
                box->setTristate(buttonStyle == BS_3STATE || buttonStyle == BS_AUTO3STATE);
                button = box;
            } else {
                button = new QRadioButton(text, parent);
            }
            QAbstractButton* self = button;
            // The state is read after Qt has toggled the button. Check boxes and radio buttons get
            // no event filter, so their focus changes and Enter are not reported.
            QObject::connect(button, &QAbstractButton::clicked, dialog,
                             [d = dialog, id, self] { emit d->checkClicked(id, checkStateOf(self)); });
        }
        tag(button, kind, item);
        return button;
    }

    QWidget* makeComboBox(const TemplateItem& item, QWidget* parent) {
        auto* combo = new QComboBox(parent);
        combo->setEditable(false);
        tag(combo, ControlKind::ComboBox, item);
        const int id = item.id;
        // Qt gives index -1 when the box is emptied, and that change is not reported.
        QObject::connect(combo, &QComboBox::currentIndexChanged, dialog, [d = dialog, id](int index) {
            if (index >= 0) emit d->listSelectionChanged(id);
        });
        return combo;
    }

    QWidget* makeStatic(const TemplateItem& item, QWidget* parent) {
        auto* label = new QLabel(textFromBytes(item.text), parent);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        tag(label, ControlKind::Static, item);
        return label;
    }

    QWidget* makeEntryField(const TemplateItem& item, QWidget* parent) {
        auto* field = new QLineEdit(textFromBytes(item.text), parent);
        field->setReadOnly(item.style & ES_READONLY);
        field->installEventFilter(dialog);
        tag(field, ControlKind::EntryField, item);
        return field;
    }

    QWidget* makeListBox(const TemplateItem& item, QWidget* parent) {
        auto* list = new QListWidget(parent);
        list->setSelectionMode((item.style & LS_MULTIPLESEL) ? QAbstractItemView::MultiSelection
                                                              : QAbstractItemView::SingleSelection);
        list->installEventFilter(dialog);
        tag(list, ControlKind::ListBox, item);
        const int id = item.id;
        // A selection change and a double click are both reported; Enter arrives through the event
        // filter.
        QObject::connect(list, &QListWidget::itemSelectionChanged, dialog,
                         [d = dialog, id] { emit d->listSelectionChanged(id); });
        QObject::connect(list, &QListWidget::itemDoubleClicked, dialog, [d = dialog, id] { emit d->listEntered(id); });
        return list;
    }

    QWidget* makeMultiLineEdit(const TemplateItem& item, QWidget* parent) {
        auto* edit = new QPlainTextEdit(parent);
        // CR LF line ends become single newlines, so no stray CR is kept in the document.
        edit->setPlainText(textFromBytes(item.text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        edit->setReadOnly(item.style & MLS_READONLY);
        edit->setTabChangesFocus(true);
        edit->setFrameShape((item.style & MLS_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
        if (item.style & MLS_VSCROLL) edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // Horizontal scrolling needs unwrapped lines; with wrapping on there would be nothing to
        // scroll.
        if (item.style & MLS_HSCROLL) {
            edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        }
        edit->installEventFilter(dialog);
        tag(edit, ControlKind::MultiLineEdit, item);
        return edit;
    }

    // Only one of `menu` and `bar` is used at a time: the top level goes into the bar, and each
    // submenu recurses with the bar null. Only command items carry their id as data, so a
    // submenu's own action is never reported as a command.
    static void addMenuItems(QMenu* menu, QMenuBar* bar, const std::vector<MenuTemplateItem>& items) {
        for (const MenuTemplateItem& entry : items) {
            const QString text = mnemonicText(entry.text);
            if (entry.style & MIS_SUBMENU) {
                QMenu* submenu = menu ? menu->addMenu(text) : bar->addMenu(text);
                addMenuItems(submenu, nullptr, entry.submenu);
            } else {
                QAction* action = menu ? menu->addAction(text) : bar->addAction(text);
                action->setData(int(entry.id));
            }
        }
    }

    // A menu bar is built only from a readable menu template; without one the item is left out.
    QWidget* makeMenu(const TemplateItem& item, QWidget* parent) {
        MenuTemplate menu;
        if (!readMenuTemplate(item.menuTemplate, menu).ok()) return nullptr;
        auto* bar = new QMenuBar(parent);
        addMenuItems(nullptr, bar, menu.items);
        tag(bar, ControlKind::Menu, item);
        // The bar's triggered signal covers the actions of its dropped menus too, so one
        // connection serves every level. An id of 0 is still valid data and is reported.
        QObject::connect(bar, &QMenuBar::triggered, dialog, [d = dialog](QAction* action) {
            if (action->data().isValid()) emit d->menuCommand(action->data().toInt());
        });
        // When a template has several menu items, menuBar() returns the bar made last.
        dialog->menuBar_ = bar;
        return bar;
    }

    QWidget* makeControl(const TemplateItem& item, QWidget* parent) {
        switch (item.windowClass) {
            case WC_BUTTON: return makeButton(item, parent);
            case WC_COMBOBOX: return makeComboBox(item, parent);
            case WC_STATIC: return makeStatic(item, parent);
            case WC_ENTRYFIELD: return makeEntryField(item, parent);
            case WC_LISTBOX: return makeListBox(item, parent);
            case WC_MLE: return makeMultiLineEdit(item, parent);
            case WC_MENU: return makeMenu(item, parent);
            default: return nullptr;  // a class this layer does not know: no widget
        }
    }

    // Statics and menu bars never take focus. Other controls take it by Tab only with WS_TABSTOP
    // set, and otherwise by click alone.
    static Qt::FocusPolicy focusPolicyOf(ControlKind kind, uint32_t style) {
        if (kind == ControlKind::Static || kind == ControlKind::Menu) return Qt::NoFocus;
        return (style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus;
    }

    void placeControl(QWidget* widget, const TemplateItem& item, const QWidget* parent) {
        applyFont(widget, item);
        QRect rect = rectOf(item, parent);
        // A drop-down list's rectangle includes its dropped list; the box sits at its top.
        if (controlKind(widget) == ControlKind::ComboBox) {
            // The top edge stays where it is and only the height shrinks. A 120-pixel rectangle
            // whose box hints 26 pixels ends up 26 high at the same top.
            rect.setHeight(std::min(rect.height(), widget->sizeHint().height()));
        }
        // A menu bar lower than its items would fold them all into its overflow button.
        if (controlKind(widget) == ControlKind::Menu) {
            rect.setHeight(std::max(rect.height(), widget->sizeHint().height()));
        }
        widget->setGeometry(rect);
        widget->setFocusPolicy(focusPolicyOf(controlKind(widget), item.style));
        if (item.style & WS_DISABLED) widget->setEnabled(false);
        // A visible control is shown once its parent is shown; a hidden one stays hidden.
        widget->setVisible(item.style & WS_VISIBLE);
    }

    // A dialog fits on its screen (or its frame in the window that holds it): a client's
    // absurd size must not make the program allocate gigabytes for the window's pixels.
    static QSize screenSize() {
        const QScreen* screen = QGuiApplication::primaryScreen();
        // Without a primary screen, 4096 by 4096 still bounds the size.
        return screen != nullptr ? screen->availableGeometry().size() : QSize(4096, 4096);
    }

    // A constrained dialog gets a frame of its own inside `parent`; any other is a dialog
    // window owned by `parent`, with the frame controls its flags ask for.
    void setUpFrame(const TemplateItem& frame, QWidget* parent, bool constrained) {
        DialogFrame* holder = nullptr;
        if (constrained) {
            holder = new DialogFrame(dialog, parent, frame.frameFlags & FCF_SYSMENU);
        } else {
            // CustomizeWindowHint drops the default frame buttons, so only the hints added for
            // FCF_TITLEBAR, FCF_SYSMENU and FCF_MINBUTTON appear.
            Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
            if (frame.frameFlags & FCF_TITLEBAR) flags |= Qt::WindowTitleHint;
            if (frame.frameFlags & FCF_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            if (frame.frameFlags & FCF_MINBUTTON) flags |= Qt::WindowMinimizeButtonHint;
            dialog->setParent(parent, flags);
        }
        // The scale is taken after reparenting because the dialog inherits its font from its new
        // parent; measured earlier, every size would use the wrong font.
        scale = dialogUnitScale(dialog->font());
        dialog->setWindowTitle(textFromBytes(frame.text));
        tag(dialog, ControlKind::Frame, frame);
        // Only the size is wanted, so the position and the parent height are passed as zero.
        const QSize size = pixelRect(scale, 0, 0, frame.cx, frame.cy, 0).size();
        if (holder != nullptr) {
            // A constrained dialog without a parent is bounded by the screen instead, through the
            // frame's own limit for an area of that size.
            const QSize area = parent != nullptr ? parent->size() : screenSize();
            holder->setDialogSize(size.boundedTo(holder->largestDialogSize(area)));
        } else {
            // A fixed size also stops the user from resizing the window.
            dialog->setFixedSize(size.boundedTo(screenSize()));
        }
        if (frame.style & WS_DISABLED) dialog->setEnabled(false);
    }
};

TemplateDialog* createDialogFromTemplate(std::span<const uint8_t> bytes, QWidget* parent, bool constrained,
                                         Status& status) {
    DialogTemplate parsed;
    // On the early return, status carries readDialogTemplate's failure unchanged.
    status = readDialogTemplate(bytes, parsed);
    if (!status.ok()) return nullptr;
    if (parsed.items.front().windowClass != WC_FRAME) {
        status = Status::failure(EINVAL, "dialog template does not begin with a frame");
        return nullptr;
    }
    // The dialog is made without a parent; setUpFrame gives it its parent and window flags.
    auto* dialog = new TemplateDialog(nullptr);
    DialogBuilder builder{dialog, {}};
    builder.setUpFrame(parsed.items.front(), parent, constrained);

    // Widgets by item index; an item whose parent got no widget gets none either.
    std::vector<QWidget*> widgets(parsed.items.size(), nullptr);
    // widgets[i] is the widget of item i, and item 0 is the dialog itself, so controls naming
    // index 0 go straight into the dialog. A parent is looked up among the widgets made so far, in
    // template order.
    widgets[0] = dialog;
    for (size_t i = 1; i < parsed.items.size(); ++i) {
        const TemplateItem& item = parsed.items[i];
        QWidget* parentWidget = widgets[size_t(item.parentIndex)];
        if (parentWidget == nullptr) continue;
        widgets[i] = builder.makeControl(item, parentWidget);
        // A null from makeControl, for an unknown class or an unreadable menu, leaves that slot
        // empty without failing the dialog; status is still success.
        if (widgets[i] != nullptr) builder.placeControl(widgets[i], item, parentWidget);
    }
    status = Status::success();
    return dialog;
}

}  // namespace qv
