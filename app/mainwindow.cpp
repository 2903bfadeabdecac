#include "app/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>

#include <functional>
#include <limits>
#include <utility>

#include "about/links.h"
#include "app/history.h"
#include "app/textconv.h"
#include "app/widgets.h"
#include "eval/evaluator.h"

namespace app {

// The engine's notices (division by zero, factorial range, unbalanced brackets): modal
// warning boxes owned by the main window; the calculation goes on once they are dismissed.
// `beforeShowing` brings the window up to date first, since the box lets the user look at it.
class WindowNotices final : public eval::NoticeSink {
public:
    WindowNotices(ui::MessageBoxes& messages, QWidget* owner, std::function<void()> beforeShowing)
        : m_messages(messages), m_owner(owner), m_beforeShowing(std::move(beforeShowing)) {}
    void notice(std::u16string_view text, std::u16string_view caption) override {
        m_beforeShowing();
        m_messages.show(m_owner, toUi(text), toUi(caption), ui::MessageIcon::Warning);
    }

private:
    ui::MessageBoxes& m_messages;
    QWidget* m_owner;
    std::function<void()> m_beforeShowing;
};

} // namespace app

namespace {

constexpr int kClientWidth = 569;
constexpr int kClientHeight = 369;
constexpr int kFontPixels = 16;
// How often a running list shows its progress; a window that paints this often never looks hung.
constexpr qint64 kRunRepaintMilliseconds = 100;

const QString kFileFilter = QStringLiteral("文本文件(*.txt)");
const QString kOpenTitle = QStringLiteral("Velmora - 请选择要打开的算式文件");
const QString kSaveTitle = QStringLiteral("Velmora - 请输入要保存的文件名");
const QString kInformationCaption = QStringLiteral("信息");
const QString kResultsSuffix = QStringLiteral(".txt");

QFont WindowFont() {
    // A Song-style Simplified Chinese serif stands in for the Windows 宋体.
    QFont font;
    font.setFamilies({QStringLiteral("Noto Serif CJK SC"), QStringLiteral("AR PL UMing CN"),
                      QStringLiteral("AR PL UMing")});
    font.setPixelSize(kFontPixels);
    font.setBold(true);
    return font;
}

void SetTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

QLabel* MakeLabel(QWidget* client, const char* name, const QString& text, int left, int top) {
    auto* label = new QLabel(text, client);
    label->setObjectName(QString::fromLatin1(name));
    label->adjustSize();
    // Centre the text where a 16-pixel line starting at `top` would stand.
    label->move(left, top + kFontPixels / 2 - label->height() / 2);
    return label;
}

QPushButton* MakeButton(QWidget* client, const char* name, const QString& caption, QRect place,
                        const QString& hint = {}) {
    auto* button = new QPushButton(caption, client);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(place);
    button->setToolTip(hint);
    button->setAutoDefault(false);
    return button;
}

QAction* MakeAction(QMenu* menu, const char* name, const QString& caption) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

void MakeDefault(QMenu* menu, QAction* action) {
    menu->setDefaultAction(action);
    QFont font = action->font();
    font.setBold(true);
    action->setFont(font);
}

} // namespace

TForm1::TForm1(ui::Platform platform, const QString& settingsPath, app::FileSystem& files, QWidget* parent)
    : QMainWindow(parent), m_platform(platform), m_files(files), m_settings(settingsPath, files),
      m_errors(platform.messages, this),
      m_notices(std::make_unique<app::WindowNotices>(platform.messages, this, [this] { flushDisplay(); })) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Velmora V1.5"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    m_history = new app::HistoryModel(this);
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setFixedSize(kClientWidth, kClientHeight);
    client->setFont(WindowFont());
    client->setAutoFillBackground(true);
    QPalette background = client->palette();
    background.setColor(QPalette::Window, background.color(QPalette::Button));
    client->setPalette(background);
    setCentralWidget(client);

    buildControls(client);
    buildMenus();
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::buildControls(QWidget* client) {
    Label1 = MakeLabel(client, "Label1", QStringLiteral("要计算的算式："), 12, 12);

    Edit1 = new app::PlainLineEdit(client);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(128, 8, 357, 24);
    Edit1->setToolTip(QStringLiteral("请在这里输入要计算的算式（不需要在最后加“=”号）"));
    Edit1->setMaxLength(std::numeric_limits<int>::max());
    SetTextColour(Edit1, QColor(0xFF, 0x00, 0x00));
    Edit1->installEventFilter(this);
    connect(Edit1, &QLineEdit::textChanged, this, [this] { m_errors.guard([this] { Edit1Change(); }); });

    Button1 = MakeButton(client, "Button1", QStringLiteral("清除"), QRect(492, 8, 65, 25));
    Button1->setEnabled(false);
    connect(Button1, &QPushButton::clicked, this, [this] { m_errors.guard([this] { Button1Click(); }); });

    struct Insert {
        const char* name;
        const char16_t* caption;
        const char16_t* hint;
        const char16_t* text;
        QRect place;
    };
    const Insert inserts[] = {
        {"Button5", u"{", u"插入大括号（左）", u"{", QRect(12, 44, 25, 25)},
        {"Button6", u"}", u"插入大括号（右）", u"}", QRect(44, 44, 25, 25)},
        {"Button7", u"[", u"插入中括号（左）", u"[", QRect(76, 44, 25, 25)},
        {"Button8", u"]", u"插入中括号（右）", u"]", QRect(108, 44, 25, 25)},
        {"Button9", u"(", u"插入小括号（左）", u"(", QRect(140, 44, 25, 25)},
        {"Button10", u")", u"插入小括号（右）", u")", QRect(172, 44, 25, 25)},
        {"Button11", u"log", u"计算log值", u"log1,1", QRect(212, 44, 37, 25)},
        {"Button12", u"ln", u"计算ln值", u"ln1", QRect(256, 44, 37, 25)},
    };
    for (const Insert& insert : inserts) {
        QPushButton* button = MakeButton(client, insert.name, QString::fromUtf16(insert.caption),
                                         insert.place, QString::fromUtf16(insert.hint));
        const QString text = QString::fromUtf16(insert.text);
        connect(button, &QPushButton::clicked, this,
                [this, text] { m_errors.guard([this, &text] { AppendToExpression(text); }); });
    }
    QPushButton* button13 = MakeButton(client, "Button13", QStringLiteral("√￣"), QRect(300, 44, 37, 25),
                                       QStringLiteral("计算开方"));
    connect(button13, &QPushButton::clicked, this, [this] { m_errors.guard([this] { Button13Click(); }); });

    Label4 = MakeLabel(client, "Label4", QStringLiteral("其它函数："), 352, 48);
    hsList = new QComboBox(client);
    hsList->setObjectName(QStringLiteral("hsList"));
    hsList->setGeometry(440, 44, 117, 24);
    hsList->setEditable(false);
    hsList->addItems({QStringLiteral("(请选择)"), QStringLiteral("sin"), QStringLiteral("cos"),
                      QStringLiteral("tan"), QStringLiteral("cot"), QStringLiteral("sec"),
                      QStringLiteral("csc"), QStringLiteral("arcsin"), QStringLiteral("arccos"),
                      QStringLiteral("arctan"), QStringLiteral("arccot"), QStringLiteral("arcsec"),
                      QStringLiteral("arccsc")});
    connect(hsList, &QComboBox::activated, this,
            [this](int index) { m_errors.guard([this, index] { hsListClick(index); }); });

    fs = new app::PrecisionBox(client);
    fs->setObjectName(QStringLiteral("fs"));
    fs->setGeometry(12, 80, 41, 26);
    fs->setToolTip(QStringLiteral("请在此选择计算结果的精度"));
    SetTextColour(fs, QColor(0x00, 0x00, 0xFF));
    connect(fs, &app::PrecisionBox::textChanged, this, [this] { m_errors.guard([this] { fsChange(); }); });

    Label2 = MakeLabel(client, "Label2", QStringLiteral("位小数结果："), 56, 84);
    Edit2 = new app::PlainLineEdit(client);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setGeometry(156, 80, 329, 24);
    Edit2->setReadOnly(true);
    Edit2->setToolTip(QStringLiteral("这里显示的是本次的计算结果"));
    SetTextColour(Edit2, QColor(0x00, 0x80, 0x00));

    Button4 = MakeButton(client, "Button4", QStringLiteral("转换"), QRect(492, 80, 65, 25),
                         QStringLiteral("单击此按钮将对结果进行转换"));
    Button4->setEnabled(false);
    connect(Button4, &QPushButton::clicked, this, [this] { m_errors.guard([this] { Button4Click(); }); });

    Label3 = MakeLabel(client, "Label3", QStringLiteral("历次计算结果："), 12, 120);
    Button18 = MakeButton(client, "Button18", QStringLiteral("结果求和"), QRect(340, 116, 105, 25));
    connect(Button18, &QPushButton::clicked, this, [this] { m_errors.guard([this] { Button18Click(); }); });
    Button2 = MakeButton(client, "Button2", QStringLiteral("清除记录"), QRect(452, 116, 105, 25),
                         QStringLiteral("单击此按钮将清除下面的历次计算结果"));
    connect(Button2, &QPushButton::clicked, this, [this] { m_errors.guard([this] { Button2Click(); }); });

    RList = new app::HistoryView(m_history, client);
    RList->setObjectName(QStringLiteral("RList"));
    RList->setGeometry(12, 148, 545, 209);
    RList->setToolTip(QStringLiteral("双击：将结果插入到算式"));
    SetTextColour(RList, QColor(0x80, 0x00, 0x00));
    RList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(RList, &app::HistoryView::listDoubleClicked, this,
            [this] { m_errors.guard([this] { RListDblClick(); }); });
}

void TForm1::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    auto guarded = [this](QAction* action, void (TForm1::*handler)()) {
        connect(action, &QAction::triggered, this,
                [this, handler] { m_errors.guard([this, handler] { (this->*handler)(); }); });
    };

    T1 = bar->addMenu(QStringLiteral("任务(&T)"));
    T1->setObjectName(QStringLiteral("T1"));
    C1 = MakeAction(T1, "C1", QStringLiteral("计算当前算式(&C)"));
    MakeDefault(T1, C1);
    C1->setEnabled(false);
    guarded(C1, &TForm1::C1Click);
    L1 = MakeAction(T1, "L1", QStringLiteral("计算导入的算式列表(&L)"));
    L1->setEnabled(false);
    guarded(L1, &TForm1::L1Click);
    T1->addSeparator();
    I1 = MakeAction(T1, "I1", QStringLiteral("导入算式文件(&I)..."));
    I1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    guarded(I1, &TForm1::I1Click);
    O1 = MakeAction(T1, "O1", QStringLiteral("导出计算结果(&O)..."));
    O1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    guarded(O1, &TForm1::O1Click);
    T1->addSeparator();
    P1 = MakeAction(T1, "P1", QStringLiteral("窗口总在最前(&P)"));
    P1->setCheckable(true);
    connect(P1, &QAction::triggered, this,
            [this](bool checked) { m_errors.guard([this, checked] { P1Click(checked); }); });
    T1->addSeparator();
    X1 = MakeAction(T1, "X1", QStringLiteral("退出程序(&X)"));
    connect(X1, &QAction::triggered, this, &QWidget::close);

    T3 = bar->addMenu(QStringLiteral("工具(&O)"));
    T3->setObjectName(QStringLiteral("T3"));
    B1 = MakeAction(T3, "B1", QStringLiteral("进制转换工具(&B)"));
    guarded(B1, &TForm1::B1Click);

    H1 = bar->addMenu(QStringLiteral("帮助(&H)"));
    H1->setObjectName(QStringLiteral("H1"));
    auto opens = [this](QAction* action, QUrl (*address)()) {
        connect(action, &QAction::triggered, this,
                [this, address] { m_errors.guard([this, address] { m_platform.urls.open(address()); }); });
    };
    T2 = MakeAction(H1, "T2", QStringLiteral("帮助主题(&H)"));
    T2->setShortcut(QKeySequence(Qt::Key_F1));
    opens(T2, &about::HelpFileUrl);
    U1 = MakeAction(H1, "U1", QStringLiteral("检查更新(&U)..."));
    opens(U1, &about::ReleasePageUrl);
    H1->addSeparator();
    W1 = MakeAction(H1, "W1", QStringLiteral("访问官方网站(&W)"));
    opens(W1, &about::HomePageUrl);
    B2 = MakeAction(H1, "B2", QStringLiteral("访问官方论坛(&B)"));
    opens(B2, &about::ForumUrl);
    H1->addSeparator();
    A1 = MakeAction(H1, "A1", QStringLiteral("关于(&A)..."));
    guarded(A1, &TForm1::A1Click);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N3 = MakeAction(PopupMenu1, "N3", QStringLiteral("将结果填写到算式(&R)"));
    MakeDefault(PopupMenu1, N3);
    guarded(N3, &TForm1::RListDblClick);
    C2 = MakeAction(PopupMenu1, "C2", QStringLiteral("将算式填写到算式(&C)"));
    guarded(C2, &TForm1::C2Click);
    PopupMenu1->addSeparator();
    A2 = MakeAction(PopupMenu1, "A2", QStringLiteral("历次结果求和(&A)"));
    guarded(A2, &TForm1::Button18Click);
    PopupMenu1->addSeparator();
    E1 = MakeAction(PopupMenu1, "E1", QStringLiteral("删除选中结果(&E)"));
    guarded(E1, &TForm1::E1Click);
    L2 = MakeAction(PopupMenu1, "L2", QStringLiteral("清空历次计算结果(&L)"));
    guarded(L2, &TForm1::Button2Click);
    connect(RList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& place) { PopupMenu1->popup(RList->viewport()->mapToGlobal(place)); });

    setHistoryCommandsEnabled(false);
}

void TForm1::FormCreate() {
    fs->setValue(m_settings.readPrecision());
    hsList->setCurrentIndex(0);
}

void TForm1::setToolWindows(QDialog* form2, QDialog* form3, QDialog* form4, QDialog* form5) {
    m_form2 = form2;
    m_form3 = form3;
    m_form4 = form4;
    m_form5 = form5;
}

void TForm1::setToolWindowMaker(std::function<void()> make) {
    m_makeToolWindows = std::move(make);
}

void TForm1::makeToolWindows() {
    if (m_makeToolWindows)
        std::exchange(m_makeToolWindows, nullptr)();
}

void TForm1::AppendToExpression(const QString& text) {
    Edit1->setText(Edit1->text() + text);
    Edit1->setCursorPosition(static_cast<int>(Edit1->text().size()));
    Edit1->setFocus(Qt::OtherFocusReason);
}

QString TForm1::resultText() const {
    return Edit2->text();
}

int TForm1::horizontalExtent() const {
    return m_history->horizontalExtent();
}

void TForm1::showCentred() {
    if (const QScreen* place = screen()) {
        const QSize size = sizeHint().expandedTo(minimumSize());
        move(place->availableGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
    }
    show();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            Edit1KeyPress(QChar(u'\r'));
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::Edit1KeyPress(QChar key) {
    if (key != QChar(u'\r'))
        return;
    m_errors.guard([this] {
        try {
            calculate();
        } catch (...) {
            flushDisplay(); // the failure's box shows the window as the run left it
            throw;
        }
    });
}

void TForm1::calculate() {
    const QString typed = expressionText();
    if (typed.isEmpty())
        return;
    const eval::Calculation calculation =
        eval::RunCalculation(app::toCore(typed), fs->precision(), *m_notices);
    const QString expression = app::toUi(calculation.expression);
    if (expression != typed)
        setExpressionText(expression);
    if (calculation.status == eval::CalculationStatus::Brackets)
        return; // the engine has shown the bracket message
    if (calculation.status != eval::CalculationStatus::Ok) {
        if (calculation.hasValue)
            LastResult = calculation.value; // only the formatting failed
        if (!calculation.message.empty())
            m_notices->notice(calculation.message, eval::kCaptionNotice);
        return;
    }
    LastResult = calculation.value;
    const QString result = app::toUi(calculation.result);
    if (!m_deferred.active)
        Edit2->setText(result);
    Button4->setEnabled(true);
    const QString line = expression + u'=' + result;
    m_history->prepend(line, QFontMetrics(QApplication::font(), RList).horizontalAdvance(line));
    setHistoryCommandsEnabled(true);
    clearExpression();
    showCalculatedResult(result);
}

QString TForm1::expressionText() const {
    if (m_deferred.active && m_deferred.expressionSet)
        return m_deferred.expressionCleared ? QString() : m_deferred.expression;
    return Edit1->text();
}

void TForm1::setExpressionText(const QString& text) {
    if (!m_deferred.active) {
        Edit1->setText(text);
        return;
    }
    m_deferred.expressionSet = true;
    m_deferred.expression = text;
    m_deferred.expressionCleared = false;
}

void TForm1::clearExpression() {
    if (!m_deferred.active) {
        Edit1->clear();
        return;
    }
    if (!m_deferred.expressionSet) {
        m_deferred.expressionSet = true;
        m_deferred.expression = Edit1->text();
    }
    m_deferred.expressionCleared = true;
}

void TForm1::showCalculatedResult(const QString& text) {
    if (!m_deferred.active) {
        Edit2->selectAll();
        m_platform.clipboard.setText(Edit2->text());
        return;
    }
    m_deferred.resultSet = true;
    m_deferred.result = text;
}

void TForm1::flushDisplay() {
    if (!m_deferred.active)
        return;
    const DeferredDisplay pending = std::exchange(m_deferred, DeferredDisplay{});
    m_deferred.active = true;
    if (pending.expressionSet) {
        Edit1->setText(pending.expression);
        if (pending.expressionCleared)
            Edit1->clear();
    }
    if (pending.resultSet) {
        Edit2->setText(pending.result);
        Edit2->selectAll();
        m_platform.clipboard.setText(Edit2->text());
    }
}

void TForm1::repaintDuringRun() {
    flushDisplay();
    if (!isVisible())
        return;
    // The list lays its rows out from the event loop, which does not run until the list ends.
    RList->layoutNow();
    repaint();
}

// Keeps the display back for one run of the compute-list command and writes it out at the end,
// however the run ends.
class TForm1::DeferDisplay {
public:
    explicit DeferDisplay(TForm1& form) : m_form(form) { m_form.m_deferred.active = true; }
    ~DeferDisplay() {
        m_form.m_errors.guard([this] { m_form.flushDisplay(); });
        m_form.m_deferred = DeferredDisplay{};
    }
    DeferDisplay(const DeferDisplay&) = delete;
    DeferDisplay& operator=(const DeferDisplay&) = delete;

private:
    TForm1& m_form;
};

void TForm1::Edit1Change() {
    const bool filled = !Edit1->text().isEmpty();
    C1->setEnabled(filled);
    Button1->setEnabled(filled);
}

void TForm1::C1Click() {
    Edit1KeyPress(QChar(u'\r'));
}

void TForm1::Button1Click() {
    Edit1->clear();
    Edit1->setFocus(Qt::OtherFocusReason);
}

void TForm1::fsChange() {
    if (m_history->isEmpty())
        return;
    Edit2->setText(app::toUi(eval::FormatDisplay(LastResult, fs->precision())));
}

void TForm1::hsListClick(int index) {
    if (index <= 0)
        return;
    AppendToExpression(hsList->itemText(index) + u'1');
    hsList->setCurrentIndex(0);
}

void TForm1::Button13Click() {
    makeToolWindows();
    if (m_form4)
        m_form4->exec();
}

void TForm1::Button4Click() {
    makeToolWindows();
    if (m_form5)
        m_form5->exec();
}

void TForm1::B1Click() {
    makeToolWindows();
    if (!m_form3)
        return;
    m_form3->show();
    m_form3->raise();
    m_form3->activateWindow();
}

void TForm1::A1Click() {
    makeToolWindows();
    if (m_form2)
        m_form2->exec();
}

void TForm1::RListDblClick() {
    const int row = RList->selectedRow();
    if (row >= 0)
        AppendToExpression(app::HistoryModel::ResultPart(m_history->line(row)));
}

void TForm1::C2Click() {
    const int row = RList->selectedRow();
    if (row >= 0)
        AppendToExpression(app::HistoryModel::ExpressionPart(m_history->line(row)));
}

void TForm1::Button18Click() {
    const double sum = m_history->sumOfResults();
    showResult(app::toUi(eval::FormatDisplay(sum, fs->precision())));
}

void TForm1::E1Click() {
    const int row = RList->selectedRow();
    if (row < 0)
        return;
    m_history->removeLine(row);
    if (m_history->isEmpty())
        Button2Click();
}

void TForm1::Button2Click() {
    m_history->clear();
    setHistoryCommandsEnabled(false);
}

void TForm1::I1Click() {
    const QString path = m_platform.files.openFile(this, kOpenTitle, kFileFilter);
    if (path.isEmpty())
        return;
    ExpressionFilePath = path;
    L1->setEnabled(true);
    showInformation(QStringLiteral("算式文件已经成功导入！"));
}

void TForm1::L1Click() {
    if (ExpressionFilePath.isEmpty() || !m_files.exists(ExpressionFilePath))
        return;
    const QStringList lines = app::ReadExpressionLines(m_files.read(ExpressionFilePath));
    {
        // A plain loop, as the command is: the window takes no input until the run ends, but
        // it shows its progress every so often.
        DeferDisplay defer(*this);
        QElapsedTimer sincePaint;
        sincePaint.start();
        for (const QString& line : lines) {
            setExpressionText(line);
            Edit1KeyPress(QChar(u'\r'));
            if (sincePaint.hasExpired(kRunRepaintMilliseconds)) {
                repaintDuringRun();
                sincePaint.restart();
            }
        }
    }
    showInformation(QStringLiteral("全部算式已经计算完毕！"));
}

void TForm1::O1Click() {
    const QString chosen = m_platform.files.saveFile(this, kSaveTitle, kFileFilter);
    if (chosen.isEmpty())
        return;
    QString path = chosen;
    if (!path.endsWith(kResultsSuffix, Qt::CaseSensitive))
        path += kResultsSuffix;
    // The dialog asked about the name it showed; a name it never showed is asked about here.
    if (path != chosen && m_files.exists(path) &&
        !m_platform.messages.askYesNo(
            this, QStringLiteral("文件“%1”已存在，要替换它吗？").arg(QFileInfo(path).fileName()),
            app::toUi(eval::kCaptionNotice)))
        return;
    m_files.writeAtomically(path, app::EncodeResultsFile(m_history->linesOldestFirst()));
    showInformation(QStringLiteral("保存计算结果文件成功！"));
}

void TForm1::P1Click(bool topmost) {
    const bool visible = isVisible();
    const QPoint place = pos();
    // Changing the flag re-creates the native window, which hides it.
    setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
    move(place);
    if (visible)
        show();
}

void TForm1::closeEvent(QCloseEvent* event) {
    m_errors.guard([this] { m_settings.writePrecision(fs->precision()); });
    if (m_form3)
        m_form3->hide();
    event->accept();
}

void TForm1::setHistoryCommandsEnabled(bool enabled) {
    for (QAction* action : {O1, N3, C2, A2, L2, E1})
        action->setEnabled(enabled);
    Button2->setEnabled(enabled);
    Button18->setEnabled(enabled);
}

void TForm1::showInformation(const QString& text) {
    m_platform.messages.show(this, text, kInformationCaption, ui::MessageIcon::Information);
}

void TForm1::showResult(const QString& text) {
    Edit2->setText(text);
    Edit2->selectAll();
    m_platform.clipboard.setText(text);
}
