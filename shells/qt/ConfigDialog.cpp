#include "shells/qt/ConfigDialog.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFont>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QSize>
#include <QStyle>
#include <QStyleFactory>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>
#include <stdexcept>
#include <string>

#include "config/ConfigForm.h"
#include "config/DialogPlacement.h"
#include "pictures/JpegDecode.h"
#include "platform/Errors.h"
#include "shells/qt/DialogControls.h"
#include "shells/qt/X11Windows.h"
#include "ui_Config.h"

// The pictures stored with the form live in a static library: their registration must be asked
// for, or the linker drops it. (Outside any namespace, as the resource system requires.)
static void InitDialogResources() { Q_INIT_RESOURCE(dialog); }

namespace brelinde {
namespace {

// The form's font does not exist outside Windows; the metric twin of the grotesque it was drawn
// with comes first, then the usual stand-ins.
void SubstituteFormFont() {
  static const bool done = [] {
    QFont::insertSubstitutions(
        "MS Sans Serif", {"Nimbus Sans", "Liberation Sans", "Arial", "Helvetica", "DejaVu Sans"});
    return true;
  }();
  (void)done;
}

// The form's places were laid out for the classic Windows look: a group box's frame runs through
// its caption, so a picture 14 pixels down lies inside the frame. The dialog wears that look on
// every desktop; one instance serves the whole run and goes with the application object.
QStyle* FormStyle() {
  static QPointer<QStyle> style;
  if (!style) {
    style = QStyleFactory::create(QStringLiteral("Windows"));
    if (style) style->setParent(qApp);
  }
  return style;
}

void ApplyFormStyle(QWidget* form) {
  QStyle* style = FormStyle();
  if (!style) return;
  form->setStyle(style);
  for (QWidget* control : form->findChildren<QWidget*>()) control->setStyle(style);
}

// Puts items into list, none selected, each row row_height pixels high when the list is open.
void FillTransitionList(QComboBox* list, const std::vector<std::string>& items, int row_height) {
  // A plain list with rows of fixed height.
  list->clear();
  list->setItemDelegate(new QStyledItemDelegate(list));
  for (size_t i = 0; i < items.size(); ++i) {
    list->addItem(QString::fromStdString(items[i]));
    list->setItemData(static_cast<int>(i), QSize(0, row_height), Qt::SizeHintRole);
  }
  list->setCurrentIndex(-1);
}

QPixmap ToPixmap(const DecodedImage& image) {
  const QImage view(image.pixels.data(), image.width, image.height, image.stride,
                    QImage::Format_RGB888);
  return QPixmap::fromImage(view.copy());
}

QString ToQString(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

TConfigDialog::TConfigDialog(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TConfig>()) {
  InitDialogResources();
  SubstituteFormFont();
  ui_->setupUi(this);
  // A dialog border with a title and no border icons at all.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  ui_->Memo1->viewport()->setCursor(Qt::ArrowCursor);
  // TConfig fills the list, which also makes its pop-up window now, so that the form's look,
  // given to every control afterwards, reaches it too.
  config_ = std::make_unique<TConfig>(*this);
  ApplyFormStyle(this);
  ConnectHandlers();
  // Centred on the screen when shown.
  QRect frame({0, 0}, size());
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    frame.moveCenter(screen->geometry().center());
  move(frame.topLeft());
}

TConfigDialog::~TConfigDialog() {
  if (QWindow* window = windowHandle()) window->setTransientParent(nullptr);
}

template <class T>
T* TConfigDialog::Control(const std::string& name) const {
  const QString object_name = ToQString(name);
  QObject* found = object_name == objectName() ? const_cast<TConfigDialog*>(this)
                                               : findChild<QObject*>(object_name);
  T* control = qobject_cast<T*>(found);
  if (!control) throw std::invalid_argument("the settings dialog has no such control: " + name);
  return control;
}

// Every click reaches TConfig, which knows the handlers.
void TConfigDialog::ConnectHandlers() {
  for (const std::string_view name : TConfig::ClickableControls()) {
    const std::string control(name);
    const auto click = [this, control] { config_->Click(control); };
    if (auto* label = qobject_cast<TClickLabel*>(Control(control)))
      connect(label, &TClickLabel::clicked, this, click);
    else
      connect(Control<QAbstractButton>(control), &QAbstractButton::clicked, this, click);
  }
  // What the user picks or types; the changes TConfig makes itself are not passed on.
  for (const form::TControlPlacement& placement : form::Controls()) {
    const std::string control(placement.name);
    const auto changed = [this, control] { config_->Changed(control); };
    if (placement.kind == form::TControlKind::ComboBox)
      connect(Control<QComboBox>(control), &QComboBox::activated, this, changed);
    else if (placement.kind == form::TControlKind::Edit)
      connect(Control<QLineEdit>(control), &QLineEdit::textEdited, this, changed);
  }
}

// The owner may be another client's window: the dialog becomes its transient, which the window
// manager keeps above it.
void TConfigDialog::CreateHandle(const TCreateParams& params) {
  if (params.WndParent == 0) return;
  owner_ = ForeignWindow(params.WndParent);
  if (owner_) {
    winId();  // the native window must exist to be given an owner
    windowHandle()->setTransientParent(owner_.get());
  }
}

void TConfigDialog::setVisible(bool visible) {
  // The window manager reads the decorations when the window is first mapped.
  if (visible && !isVisible()) TitleAndBorderOnly(winId());
  QDialog::setVisible(visible);
  if (visible && tool_window_) DropTaskBarEntry(winId());
}

void TConfigDialog::SetCaption(const std::string& control, const std::string& text) {
  QWidget* widget = Control(control);
  if (widget == this) {
    setWindowTitle(ToQString(text));
  } else if (auto* box = qobject_cast<QGroupBox*>(widget)) {
    box->setTitle(ToQString(text));
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(ToQString(text));
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(ToQString(text));
  } else {
    throw std::invalid_argument(control + " has no caption");
  }
}

void TConfigDialog::SetItems(const std::string& list, const std::vector<std::string>& items) {
  auto* combo = Control<QComboBox>(list);
  FillTransitionList(combo, items, combo->property("itemHeight").toInt());
  // The pop-up is made while the list is filled, and made without a scroll bar (the toolkit
  // leaves scrolling to arrows that the form's look never shows): 20 of 25 rows would show with
  // nothing to reach the other five. (The pop-up gets the form's look with every other control.)
  combo->view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

int TConfigDialog::ItemIndex(const std::string& list) const {
  return Control<QComboBox>(list)->currentIndex();
}

void TConfigDialog::SetItemIndex(const std::string& list, int index) {
  Control<QComboBox>(list)->setCurrentIndex(index);
}

std::string TConfigDialog::ActivePage(const std::string& pages) const {
  const QWidget* page = Control<QTabWidget>(pages)->currentWidget();
  return page ? page->objectName().toStdString() : std::string();
}

void TConfigDialog::SetActivePage(const std::string& pages, const std::string& page) {
  Control<QTabWidget>(pages)->setCurrentWidget(Control(page));
}

void TConfigDialog::SetLines(const std::string& memo, const std::vector<std::string>& lines) {
  auto* edit = Control<QTextEdit>(memo);
  QTextDocument* document = edit->document();
  document->clear();
  document->setDocumentMargin(0);
  QTextBlockFormat line;
  line.setAlignment(Qt::AlignHCenter);
  line.setLineHeight(edit->property("lineHeight").toInt(), QTextBlockFormat::FixedHeight);
  QTextCursor cursor(document);
  bool first = true;
  for (const std::string& text : lines) {
    if (first)
      cursor.setBlockFormat(line);
    else
      cursor.insertBlock(line);
    cursor.insertText(ToQString(text));
    first = false;
  }
}

void TConfigDialog::SetPicture(const std::string& image, const DecodedImage& picture) {
  Control<TImage>(image)->SetPicture(ToPixmap(picture));
}

std::string TConfigDialog::Text(const std::string& edit) const {
  return Control<QLineEdit>(edit)->text().toStdString();
}

void TConfigDialog::SetText(const std::string& edit, const std::string& text) {
  Control<QLineEdit>(edit)->setText(ToQString(text));
}

// A folder's name is bytes: it goes to and from the chooser in the file system's encoding.
std::optional<std::string> TConfigDialog::ChooseFolder(const std::string& start) {
  const QString chosen =
      QFileDialog::getExistingDirectory(this, ToQString(std::string(msg::kChooseFolderTitle)),
                                        QFile::decodeName(QByteArray::fromStdString(start)));
  if (chosen.isEmpty()) return std::nullopt;
  return QFile::encodeName(chosen).toStdString();
}

// The named control that holds the focus, or holds the part of it that does (the tab bar of the
// page control, the line of the list).
std::string TConfigDialog::FocusedControl() const {
  for (const QWidget* widget = QApplication::focusWidget(); widget && widget != this;
       widget = widget->parentWidget()) {
    std::string name = widget->objectName().toStdString();
    for (const form::TControlPlacement& control : form::Controls()) {
      if (control.name == name) return name;
    }
  }
  return {};
}

void TConfigDialog::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // The dialog has no minimise; a window manager that offers one anyway (openbox draws its button
  // and menu entry on every titled window) gets the dialog straight back.
  if (event->type() == QEvent::WindowStateChange && windowState().testFlag(Qt::WindowMinimized)) {
    QTimer::singleShot(0, this, [this] {
      if (!isVisible()) return;
      setWindowState(windowState() & ~Qt::WindowMinimized);
      activateWindow();
    });
  }
}

void TConfigDialog::closeEvent(QCloseEvent* event) {
  if (config_) config_->DoClose();
  QDialog::closeEvent(event);
}

void TConfigDialog::keyPressEvent(QKeyEvent* event) {
  // Escape and Enter mean what TConfig says they mean; Qt's own meaning (close, press the
  // default button) does not apply.
  if (event->matches(QKeySequence::Cancel)) {
    config_->DialogKey(TDialogKey::Escape);
    return;
  }
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  const bool plain = event->modifiers() == Qt::NoModifier ||
                     (event->modifiers() == Qt::KeypadModifier && event->key() == Qt::Key_Enter);
  if (enter && plain) {
    config_->DialogKey(TDialogKey::Enter);
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace brelinde
