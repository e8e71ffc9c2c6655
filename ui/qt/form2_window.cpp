// The manual ruby window's controls, placed in twips, in their keyboard order.
#include "ui/qt/form2_window.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <limits>

#include "ui/qt/program_icon.h"
#include "ui/qt/twips.h"

namespace orvanta::ui {
namespace {

constexpr int kClientWidth = 4680;
constexpr int kClientHeight = 2940;

template <typename Control>
Control* makeControl(QWidget& window, const char* name, int left, int top, int width, int height) {
  auto* control = new Control(&window);
  control->setObjectName(QString::fromLatin1(name));
  placeInTwips(*control, window, left, top, width, height);
  return control;
}

}  // namespace

Form2Window::Form2Window(const Services& services) : QWidget(nullptr, Qt::Tool) {
  setObjectName(QStringLiteral("Form2"));
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_QuitOnClose, false);
  setWindowTitle(QStringLiteral("手動ルビ振り"));
  setWindowIcon(programIcon());

  auto* label1 = makeControl<QLabel>(*this, "Label1", 240, 360, 375, 255);
  label1->setText(QStringLiteral("漢字"));
  text1_ = makeControl<QLineEdit>(*this, "Text1", 840, 240, 2535, 375);
  // A one-line field cuts its text at 32,767 characters unless told otherwise; the fetched text
  // and the reading must reach the lookup and the ruby whole.
  text1_->setMaxLength(std::numeric_limits<int>::max());
  auto* command1 = makeControl<QPushButton>(*this, "Command1", 3480, 240, 1095, 375);
  command1->setText(QStringLiteral("漢字取得"));
  auto* label2 = makeControl<QLabel>(*this, "Label2", 240, 840, 375, 255);
  label2->setText(QStringLiteral("よみ"));
  list1_ = makeControl<QListWidget>(*this, "List1", 840, 720, 2535, 960);
  list1_->setSelectionMode(QAbstractItemView::SingleSelection);
  auto* command2 = makeControl<QPushButton>(*this, "Command2", 3480, 720, 1095, 375);
  command2->setText(QStringLiteral("ルビをふる"));
  auto* label4 = makeControl<QLabel>(*this, "Label4", 240, 1920, 375, 255);
  label4->setText(QStringLiteral("よみ"));
  text2_ = makeControl<QLineEdit>(*this, "Text2", 840, 1800, 2535, 375);
  text2_->setMaxLength(std::numeric_limits<int>::max());
  auto* command5 = makeControl<QPushButton>(*this, "Command5", 3480, 1800, 1095, 375);
  command5->setText(QStringLiteral("ルビをふる"));
  check1_ = makeControl<QCheckBox>(*this, "Check1", 840, 2280, 1695, 375);
  check1_->setText(QStringLiteral("グループ・ルビ"));
  check1_->setChecked(true);
  auto* command3 = makeControl<QPushButton>(*this, "Command3", 3480, 2280, 1095, 375);
  command3->setText(QStringLiteral("ルビ解除"));
  auto* label3 = makeControl<QLabel>(*this, "Label3", 1080, 2640, 1935, 255);
  label3->setText(QStringLiteral("・未チェック時、モノ・ルビ"));
  // Below the client area at the designed size, yet in the keyboard order after Command3.
  auto* command4 = makeControl<QPushButton>(*this, "Command4", 2160, 3360, 2175, 375);
  command4->setText(QStringLiteral("MsgBox type of Selection"));

  const QList<QWidget*> keyboardOrder = {text1_,   text2_,  command1, command2, command3,
                                         command4, check1_, list1_,   command5};
  for (qsizetype i = 1; i < keyboardOrder.size(); ++i) setTabOrder(keyboardOrder[i - 1], keyboardOrder[i]);
  text1_->setFocus();

  resize(twipsToPixels(kClientWidth, logicalDpiX()), twipsToPixels(kClientHeight, logicalDpiY()));

  form2_ = std::make_unique<Form2>(*this, services.layout, services.readings, services.messages);
  connect(command1, &QPushButton::clicked, this, [this] { form2_->Command1_Click(); });
  connect(command2, &QPushButton::clicked, this, [this] { form2_->Command2_Click(); });
  connect(command3, &QPushButton::clicked, this, [this] { form2_->Command3_Click(); });
  connect(command4, &QPushButton::clicked, this, [this] { form2_->Command4_Click(); });
  connect(command5, &QPushButton::clicked, this, [this] { form2_->Command5_Click(); });
  // Every change of the selection copies the entry, however it came: a press that ends outside the
  // list, a drag, the keyboard. The selection is read once the view has made it: the current row
  // moves before the selection on a press, so the current row's signal would copy the old entry.
  connect(list1_, &QListWidget::itemSelectionChanged, this, [this] { keepOneEntrySelected(); });
  // A click on the entry already selected changes nothing, yet copies it again over what was typed.
  connect(list1_, &QListWidget::itemClicked, this, [this] { form2_->List1_Click(); });
  connect(list1_, &QListWidget::itemDoubleClicked, this, [this] { form2_->List1_DblClick(); });
}

Form2Window::~Form2Window() = default;

// A single-selection list box always has an entry selected once it has entries. Qt's list lets
// Ctrl+click, Ctrl+Space or a drag into the empty part of the list clear the selection; the current
// entry (the one last pressed or moved to) is selected again, so that Command2 and Text2 keep
// agreeing with what is shown.
void Form2Window::keepOneEntrySelected() {
  if (list1Index() >= 0) {
    form2_->List1_Click();
    return;
  }
  if (list1_->count() == 0) return;
  const int current = list1_->currentRow();
  // Selecting again comes back here with the entry selected, and copies it.
  list1_->setCurrentRow(current >= 0 ? current : 0, QItemSelectionModel::ClearAndSelect);
}

std::u16string Form2Window::text1() const { return text1_->text().toStdU16String(); }
void Form2Window::setText1(const std::u16string& text) { text1_->setText(toQString(text)); }
std::u16string Form2Window::text2() const { return text2_->text().toStdU16String(); }
void Form2Window::setText2(const std::u16string& text) { text2_->setText(toQString(text)); }

void Form2Window::clearList1() {
  const QSignalBlocker quiet(list1_);
  list1_->clear();
}

void Form2Window::addList1Item(const std::u16string& entry) { list1_->addItem(toQString(entry)); }
int Form2Window::list1Count() const { return list1_->count(); }
std::u16string Form2Window::list1Item(int index) const {
  return list1_->item(index)->text().toStdU16String();
}

int Form2Window::list1Index() const {
  const QList<QListWidgetItem*> selected = list1_->selectedItems();
  return selected.isEmpty() ? -1 : list1_->row(selected.front());
}

void Form2Window::setList1Index(int index) {
  const QSignalBlocker quiet(list1_);
  list1_->setCurrentRow(index);
}

int Form2Window::check1Value() const { return check1_->isChecked() ? 1 : 0; }

}  // namespace orvanta::ui
