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
#include <QWindow>

#include <algorithm>
#include <exception>
#include <functional>
#include <limits>
#include <utility>

#include "about/links.h"
#include "app/history.h"
#include "app/journal.h"
#include "app/textconv.h"
#include "app/widgets.h"
#include "eval/evaluator.h"
#include "ui/colours.h"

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
    ui::SetTextColour(widget, QPalette::Text, colour);
    ui::SetTextColour(widget, QPalette::WindowText, colour);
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
    // A screen reader says the caption a sighted user reads, and the hint as the description;
    // a caption that is only a sign ("{", "√￣") would be read as punctuation, or not at all,
    // so such a button is named by what it does.
    const bool onlySigns =
        std::none_of(caption.cbegin(), caption.cend(), [](QChar c) { return c.isLetterOrNumber(); });
    button->setAccessibleName(onlySigns && !hint.isEmpty() ? hint : caption);
    button->setAccessibleDescription(hint);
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

MainWindow::MainWindow(ui::Platform platform, const QString& settingsPath, app::FileSystem& files,
                       QWidget* parent)
    : QMainWindow(parent), m_platform(platform), m_files(files), m_settings(settingsPath, files),
      m_errors(platform.messages, this),
      m_notices(std::make_unique<app::WindowNotices>(platform.messages, this, [this] {
          // The box lets the user look at the lines the run has reached: they are kept first.
          flushJournal();
          flushDisplay();
      })) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Velmora V1.5"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    m_history = new app::HistoryModel(this);
    m_journal = std::make_unique<app::Journal>(app::DefaultJournalPath(), *m_history, m_files);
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

    loadSettings();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildControls(QWidget* client) {
    m_expressionLabel = MakeLabel(client, "expressionLabel", QStringLiteral("要计算的算式："), 12, 12);

    m_expressionEdit = new app::PlainLineEdit(client);
    m_expressionEdit->setObjectName(QStringLiteral("expressionEdit"));
    m_expressionEdit->setGeometry(128, 8, 357, 24);
    m_expressionEdit->setToolTip(QStringLiteral("请在这里输入要计算的算式（不需要在最后加“=”号）"));
    m_expressionEdit->setMaxLength(std::numeric_limits<int>::max());
    // A formula is ASCII: an input method should stay in its Latin mode (a Chinese one commits
    // "（" for "(" otherwise), predict no words and capitalise nothing ("Log" is no function).
    m_expressionEdit->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhNoPredictiveText |
                                          Qt::ImhNoAutoUppercase);
    SetTextColour(m_expressionEdit, QColor(0xFF, 0x00, 0x00));
    m_expressionEdit->installEventFilter(this);
    connect(m_expressionEdit, &QLineEdit::textChanged, this,
            [this] { m_errors.guard([this] { updateExpressionCommands(); }); });

    m_clearExpressionButton =
        MakeButton(client, "clearExpressionButton", QStringLiteral("清除"), QRect(492, 8, 65, 25));
    m_clearExpressionButton->setEnabled(false);
    connect(m_clearExpressionButton, &QPushButton::clicked, this,
            [this] { m_errors.guard([this] { clearExpression(); }); });

    struct Insert {
        const char* name;
        const char16_t* caption;
        const char16_t* hint;
        const char16_t* text;
        QRect place;
    };
    const Insert inserts[] = {
        {"openBraceButton", u"{", u"插入大括号（左）", u"{", QRect(12, 44, 25, 25)},
        {"closeBraceButton", u"}", u"插入大括号（右）", u"}", QRect(44, 44, 25, 25)},
        {"openBracketButton", u"[", u"插入中括号（左）", u"[", QRect(76, 44, 25, 25)},
        {"closeBracketButton", u"]", u"插入中括号（右）", u"]", QRect(108, 44, 25, 25)},
        {"openParenButton", u"(", u"插入小括号（左）", u"(", QRect(140, 44, 25, 25)},
        {"closeParenButton", u")", u"插入小括号（右）", u")", QRect(172, 44, 25, 25)},
        {"logButton", u"log", u"计算log值", u"log1,1", QRect(212, 44, 37, 25)},
        {"lnButton", u"ln", u"计算ln值", u"ln1", QRect(256, 44, 37, 25)},
    };
    for (const Insert& insert : inserts) {
        QPushButton* button = MakeButton(client, insert.name, QString::fromUtf16(insert.caption),
                                         insert.place, QString::fromUtf16(insert.hint));
        const QString text = QString::fromUtf16(insert.text);
        connect(button, &QPushButton::clicked, this,
                [this, text] { m_errors.guard([this, &text] { appendToExpression(text); }); });
    }
    QPushButton* rootButton = MakeButton(client, "rootButton", QStringLiteral("√￣"), QRect(300, 44, 37, 25),
                                         QStringLiteral("计算开方"));
    connect(rootButton, &QPushButton::clicked, this,
            [this] { m_errors.guard([this] { openRootDialog(); }); });

    m_functionLabel = MakeLabel(client, "functionLabel", QStringLiteral("其它函数："), 352, 48);
    m_functionList = new app::LabelledComboBox(client);
    m_functionList->setObjectName(QStringLiteral("functionList"));
    m_functionList->setGeometry(440, 44, 117, 24);
    m_functionList->setEditable(false);
    m_functionList->addItems({QStringLiteral("(请选择)"), QStringLiteral("sin"), QStringLiteral("cos"),
                              QStringLiteral("tan"), QStringLiteral("cot"), QStringLiteral("sec"),
                              QStringLiteral("csc"), QStringLiteral("arcsin"), QStringLiteral("arccos"),
                              QStringLiteral("arctan"), QStringLiteral("arccot"), QStringLiteral("arcsec"),
                              QStringLiteral("arccsc")});
    connect(m_functionList, &QComboBox::activated, this,
            [this](int index) { m_errors.guard([this, index] { insertChosenFunction(index); }); });

    m_precisionBox = new app::PrecisionBox(client);
    m_precisionBox->setObjectName(QStringLiteral("precisionBox"));
    m_precisionBox->setGeometry(12, 80, 41, 26);
    m_precisionBox->setToolTip(QStringLiteral("请在此选择计算结果的精度"));
    SetTextColour(m_precisionBox, QColor(0x00, 0x00, 0xFF));
    connect(m_precisionBox, &app::PrecisionBox::textChanged, this,
            [this] { m_errors.guard([this] { reformatLastResult(); }); });

    m_precisionLabel = MakeLabel(client, "precisionLabel", QStringLiteral("位小数结果："), 56, 84);
    m_resultEdit = new app::PlainLineEdit(client);
    m_resultEdit->setObjectName(QStringLiteral("resultEdit"));
    m_resultEdit->setGeometry(156, 80, 329, 24);
    m_resultEdit->setReadOnly(true);
    m_resultEdit->setToolTip(QStringLiteral("这里显示的是本次的计算结果"));
    SetTextColour(m_resultEdit, QColor(0x00, 0x80, 0x00));

    m_wordingButton = MakeButton(client, "wordingButton", QStringLiteral("转换"), QRect(492, 80, 65, 25),
                                 QStringLiteral("单击此按钮将对结果进行转换"));
    m_wordingButton->setEnabled(false);
    connect(m_wordingButton, &QPushButton::clicked, this,
            [this] { m_errors.guard([this] { openWordingDialog(); }); });

    m_historyLabel = MakeLabel(client, "historyLabel", QStringLiteral("历次计算结果："), 12, 120);
    m_sumButton = MakeButton(client, "sumButton", QStringLiteral("结果求和"), QRect(340, 116, 105, 25));
    connect(m_sumButton, &QPushButton::clicked, this, [this] { m_errors.guard([this] { sumHistory(); }); });
    m_clearHistoryButton =
        MakeButton(client, "clearHistoryButton", QStringLiteral("清除记录"), QRect(452, 116, 105, 25),
                   QStringLiteral("单击此按钮将清除下面的历次计算结果"));
    connect(m_clearHistoryButton, &QPushButton::clicked, this,
            [this] { m_errors.guard([this] { clearHistory(); }); });

    m_historyList = new app::HistoryView(m_history, client);
    m_historyList->setObjectName(QStringLiteral("historyList"));
    m_historyList->setGeometry(12, 148, 545, 209);
    m_historyList->setToolTip(QStringLiteral("双击：将结果插入到算式"));
    SetTextColour(m_historyList, QColor(0x80, 0x00, 0x00));
    connect(m_historyList, &app::HistoryView::listDoubleClicked, this,
            [this] { m_errors.guard([this] { appendSelectedResult(); }); });
    connect(m_historyList, &app::HistoryView::deleteRequested, this,
            [this] { m_errors.guard([this] { deleteSelectedLine(); }); });

    // Names and descriptions for screen readers: each field is named by the label before it.
    m_expressionLabel->setBuddy(m_expressionEdit);
    m_expressionEdit->setAccessibleName(QStringLiteral("要计算的算式"));
    m_functionLabel->setBuddy(m_functionList);
    m_functionList->setAccessibleName(QStringLiteral("其它函数"));
    m_precisionBox->setAccessibleName(QStringLiteral("计算结果的小数位数"));
    m_precisionLabel->setBuddy(m_resultEdit);
    m_resultEdit->setAccessibleName(QStringLiteral("计算结果"));
    m_historyLabel->setBuddy(m_historyList);
    m_historyList->setAccessibleName(QStringLiteral("历次计算结果"));
    m_historyList->setAccessibleDescription(
        QStringLiteral("每行是算式=结果，最新的在最上面。双击或按回车键将选中的结果填写到算式；"
                       "按 Shift+F10 或菜单键打开更多命令。"));
}

void MainWindow::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("mainMenu"));
    auto guarded = [this](QAction* action, void (MainWindow::*handler)()) {
        connect(action, &QAction::triggered, this,
                [this, handler] { m_errors.guard([this, handler] { (this->*handler)(); }); });
    };

    m_taskMenu = bar->addMenu(QStringLiteral("任务(&T)"));
    m_taskMenu->setObjectName(QStringLiteral("taskMenu"));
    m_calculateAction = MakeAction(m_taskMenu, "calculateAction", QStringLiteral("计算当前算式(&C)"));
    MakeDefault(m_taskMenu, m_calculateAction);
    m_calculateAction->setEnabled(false);
    guarded(m_calculateAction, &MainWindow::calculateCurrentExpression);
    m_computeFileAction =
        MakeAction(m_taskMenu, "computeFileAction", QStringLiteral("计算导入的算式列表(&L)"));
    m_computeFileAction->setEnabled(false);
    guarded(m_computeFileAction, &MainWindow::computeExpressionFile);
    m_taskMenu->addSeparator();
    m_importAction = MakeAction(m_taskMenu, "importAction", QStringLiteral("导入算式文件(&I)..."));
    m_importAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    guarded(m_importAction, &MainWindow::importExpressionFile);
    m_exportAction = MakeAction(m_taskMenu, "exportAction", QStringLiteral("导出计算结果(&O)..."));
    m_exportAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    guarded(m_exportAction, &MainWindow::exportResults);
    m_taskMenu->addSeparator();
    m_alwaysOnTopAction = MakeAction(m_taskMenu, "alwaysOnTopAction", QStringLiteral("窗口总在最前(&P)"));
    m_alwaysOnTopAction->setCheckable(true);
    connect(m_alwaysOnTopAction, &QAction::triggered, this,
            [this](bool checked) { m_errors.guard([this, checked] { setAlwaysOnTop(checked); }); });
    m_keepHistoryAction = MakeAction(m_taskMenu, "keepHistoryAction", QStringLiteral("退出后保留历史记录"));
    m_keepHistoryAction->setCheckable(true);
    connect(m_keepHistoryAction, &QAction::triggered, this, &MainWindow::setKeepHistory);
    m_taskMenu->addSeparator();
    m_exitAction = MakeAction(m_taskMenu, "exitAction", QStringLiteral("退出程序(&X)"));
    connect(m_exitAction, &QAction::triggered, this, &QWidget::close);

    m_toolsMenu = bar->addMenu(QStringLiteral("工具(&O)"));
    m_toolsMenu->setObjectName(QStringLiteral("toolsMenu"));
    m_baseConverterAction =
        MakeAction(m_toolsMenu, "baseConverterAction", QStringLiteral("进制转换工具(&B)"));
    guarded(m_baseConverterAction, &MainWindow::showBaseConverter);

    m_helpMenu = bar->addMenu(QStringLiteral("帮助(&H)"));
    m_helpMenu->setObjectName(QStringLiteral("helpMenu"));
    auto opens = [this](QAction* action, QUrl (*address)()) {
        connect(action, &QAction::triggered, this,
                [this, address] { m_errors.guard([this, address] { m_platform.urls.open(address()); }); });
    };
    m_helpTopicsAction = MakeAction(m_helpMenu, "helpTopicsAction", QStringLiteral("帮助主题(&H)"));
    m_helpTopicsAction->setShortcut(QKeySequence(Qt::Key_F1));
    opens(m_helpTopicsAction, &about::HelpFileUrl);
    m_checkUpdatesAction = MakeAction(m_helpMenu, "checkUpdatesAction", QStringLiteral("检查更新(&U)..."));
    opens(m_checkUpdatesAction, &about::ReleasePageUrl);
    m_helpMenu->addSeparator();
    m_homePageAction = MakeAction(m_helpMenu, "homePageAction", QStringLiteral("访问官方网站(&W)"));
    opens(m_homePageAction, &about::HomePageUrl);
    m_forumAction = MakeAction(m_helpMenu, "forumAction", QStringLiteral("访问官方论坛(&B)"));
    opens(m_forumAction, &about::ForumUrl);
    m_helpMenu->addSeparator();
    m_aboutAction = MakeAction(m_helpMenu, "aboutAction", QStringLiteral("关于(&A)..."));
    guarded(m_aboutAction, &MainWindow::showAbout);

    m_historyMenu = new QMenu(this);
    m_historyMenu->setObjectName(QStringLiteral("historyMenu"));
    m_resultToExpressionAction =
        MakeAction(m_historyMenu, "resultToExpressionAction", QStringLiteral("将结果填写到算式(&R)"));
    MakeDefault(m_historyMenu, m_resultToExpressionAction);
    guarded(m_resultToExpressionAction, &MainWindow::appendSelectedResult);
    m_expressionToExpressionAction =
        MakeAction(m_historyMenu, "expressionToExpressionAction", QStringLiteral("将算式填写到算式(&C)"));
    guarded(m_expressionToExpressionAction, &MainWindow::appendSelectedExpression);
    m_historyMenu->addSeparator();
    m_sumHistoryAction = MakeAction(m_historyMenu, "sumHistoryAction", QStringLiteral("历次结果求和(&A)"));
    guarded(m_sumHistoryAction, &MainWindow::sumHistory);
    m_historyMenu->addSeparator();
    m_deleteLineAction = MakeAction(m_historyMenu, "deleteLineAction", QStringLiteral("删除选中结果(&E)"));
    guarded(m_deleteLineAction, &MainWindow::deleteSelectedLine);
    m_clearHistoryAction =
        MakeAction(m_historyMenu, "clearHistoryAction", QStringLiteral("清空历次计算结果(&L)"));
    guarded(m_clearHistoryAction, &MainWindow::clearHistory);
    connect(m_historyList, &app::HistoryView::menuRequested, m_historyMenu,
            [this](const QPoint& place) { m_historyMenu->popup(place); });

    setHistoryCommandsEnabled(false);
}

void MainWindow::loadSettings() {
    m_precisionBox->setValue(m_settings.readPrecision());
    m_functionList->setCurrentIndex(0);
    if (m_settings.readKeepHistory()) {
        m_keepHistoryAction->setChecked(true);
        restoreHistory();
    }
}

void MainWindow::setToolWindows(QDialog* aboutDialog, QDialog* baseConverter, QDialog* rootDialog,
                                QDialog* wordingDialog) {
    m_aboutDialog = aboutDialog;
    m_baseConverter = baseConverter;
    m_rootDialog = rootDialog;
    m_wordingDialog = wordingDialog;
}

void MainWindow::setToolWindowMaker(std::function<void()> make) {
    m_makeToolWindows = std::move(make);
}

void MainWindow::makeToolWindows() {
    if (m_makeToolWindows)
        std::exchange(m_makeToolWindows, nullptr)();
}

void MainWindow::appendToExpression(const QString& text) {
    m_expressionEdit->setText(m_expressionEdit->text() + text);
    m_expressionEdit->setCursorPosition(static_cast<int>(m_expressionEdit->text().size()));
    m_expressionEdit->setFocus(Qt::OtherFocusReason);
}

QString MainWindow::resultText() const {
    return m_resultEdit->text();
}

int MainWindow::horizontalExtent() const {
    return m_history->horizontalExtent();
}

void MainWindow::showCentred() {
    if (const QScreen* place = screen()) {
        const QSize size = sizeHint().expandedTo(minimumSize());
        move(place->availableGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
    }
    show();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_expressionEdit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            handleExpressionKey(QChar(u'\r'));
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::handleExpressionKey(QChar key) {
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

void MainWindow::calculate() {
    // A failure's box shows the lines a running list held back (handleExpressionKey): the
    // journal gets them first.
    struct KeepJournalOnFailure {
        MainWindow& form;
        int unwinding = std::uncaught_exceptions();
        ~KeepJournalOnFailure() {
            if (std::uncaught_exceptions() > unwinding)
                form.flushJournal();
        }
    } keepJournal{*this};
    const QString typed = expressionText();
    if (typed.isEmpty())
        return;
    const eval::Calculation calculation =
        eval::RunCalculation(app::toCore(typed), m_precisionBox->precision(), *m_notices);
    const QString expression = app::toUi(calculation.expression);
    if (expression != typed)
        setExpressionText(expression);
    if (calculation.status == eval::CalculationStatus::Brackets)
        return; // the engine has shown the bracket message
    if (calculation.status != eval::CalculationStatus::Ok) {
        if (calculation.hasValue)
            setLastResult(calculation.value); // only the formatting failed
        if (!calculation.message.empty())
            m_notices->notice(calculation.message, eval::kCaptionNotice);
        return;
    }
    setLastResult(calculation.value);
    const QString result = app::toUi(calculation.result);
    if (!m_deferred.active)
        m_resultEdit->setText(result);
    m_wordingButton->setEnabled(true);
    const QString line = expression + u'=' + result;
    m_history->prepend(line, m_historyList->lineWidth(line), app::LineStops(line, *m_historyList));
    // On the disk before the list can show it; a running list writes at its repaints instead.
    m_journal->add(line);
    if (!m_deferred.active)
        flushJournal();
    setHistoryCommandsEnabled(true);
    clearExpressionText();
    showCalculatedResult(result);
}

QString MainWindow::expressionText() const {
    if (m_deferred.active && m_deferred.expressionSet)
        return m_deferred.expressionCleared ? QString() : m_deferred.expression;
    return m_expressionEdit->text();
}

void MainWindow::setExpressionText(const QString& text) {
    if (!m_deferred.active) {
        m_expressionEdit->setText(text);
        return;
    }
    m_deferred.expressionSet = true;
    m_deferred.expression = text;
    m_deferred.expressionCleared = false;
}

void MainWindow::clearExpressionText() {
    if (!m_deferred.active) {
        m_expressionEdit->clear();
        return;
    }
    if (!m_deferred.expressionSet) {
        m_deferred.expressionSet = true;
        m_deferred.expression = m_expressionEdit->text();
    }
    m_deferred.expressionCleared = true;
}

void MainWindow::showCalculatedResult(const QString& text) {
    if (!m_deferred.active) {
        m_resultEdit->selectAll();
        m_platform.clipboard.setText(m_resultEdit->text());
        return;
    }
    m_deferred.resultSet = true;
    m_deferred.result = text;
}

void MainWindow::flushDisplay() {
    if (!m_deferred.active)
        return;
    const DeferredDisplay pending = std::exchange(m_deferred, DeferredDisplay{});
    m_deferred.active = true;
    m_history->showHeldLines();
    if (pending.expressionSet) {
        m_expressionEdit->setText(pending.expression);
        if (pending.expressionCleared)
            m_expressionEdit->clear();
    }
    if (pending.resultSet) {
        m_resultEdit->setText(pending.result);
        m_resultEdit->selectAll();
        m_platform.clipboard.setText(m_resultEdit->text());
    }
}

void MainWindow::repaintDuringRun() {
    flushDisplay();
    if (!isVisible())
        return;
    // The list lays its rows out from the event loop, which does not run until the list ends.
    m_historyList->layoutNow();
    repaint();
}

// Keeps the display back for one run of the compute-list command and writes it out at the end,
// however the run ends.
class MainWindow::DeferDisplay {
  public:
    explicit DeferDisplay(MainWindow& form) : m_form(form) {
        m_form.m_deferred.active = true;
        m_form.m_history->holdNewLines(true);
    }
    ~DeferDisplay() {
        m_form.m_errors.guard([this] { m_form.flushDisplay(); });
        m_form.m_errors.guard([this] { m_form.m_history->holdNewLines(false); });
        m_form.m_deferred = DeferredDisplay{};
    }
    DeferDisplay(const DeferDisplay&) = delete;
    DeferDisplay& operator=(const DeferDisplay&) = delete;

  private:
    MainWindow& m_form;
};

void MainWindow::updateExpressionCommands() {
    const bool filled = !m_expressionEdit->text().isEmpty();
    m_calculateAction->setEnabled(filled);
    m_clearExpressionButton->setEnabled(filled);
}

void MainWindow::calculateCurrentExpression() {
    handleExpressionKey(QChar(u'\r'));
}

void MainWindow::clearExpression() {
    m_expressionEdit->clear();
    m_expressionEdit->setFocus(Qt::OtherFocusReason);
}

void MainWindow::setLastResult(double value) {
    m_lastResult = value;
    m_hasLastResult = true;
}

void MainWindow::reformatLastResult() {
    // Lines brought back from the journal have no value behind them, only their text: until
    // something is computed there is nothing to show again (not a 0).
    if (m_history->isEmpty() || !m_hasLastResult)
        return;
    m_resultEdit->setText(app::toUi(eval::FormatDisplay(m_lastResult, m_precisionBox->precision())));
}

void MainWindow::insertChosenFunction(int index) {
    if (index <= 0)
        return;
    appendToExpression(m_functionList->itemText(index) + u'1');
    m_functionList->setCurrentIndex(0);
}

void MainWindow::openRootDialog() {
    makeToolWindows();
    if (m_rootDialog)
        m_rootDialog->exec();
}

void MainWindow::openWordingDialog() {
    makeToolWindows();
    if (m_wordingDialog)
        m_wordingDialog->exec();
}

void MainWindow::showBaseConverter() {
    makeToolWindows();
    if (!m_baseConverter)
        return;
    m_baseConverter->show();
    m_baseConverter->raise();
    m_baseConverter->activateWindow();
}

void MainWindow::showAbout() {
    makeToolWindows();
    if (m_aboutDialog)
        m_aboutDialog->exec();
}

void MainWindow::appendSelectedResult() {
    const int row = m_historyList->selectedRow();
    if (row >= 0)
        appendToExpression(app::HistoryModel::ResultPart(m_history->line(row)));
}

void MainWindow::appendSelectedExpression() {
    const int row = m_historyList->selectedRow();
    if (row >= 0)
        appendToExpression(app::HistoryModel::ExpressionPart(m_history->line(row)));
}

void MainWindow::sumHistory() {
    const double sum = m_history->sumOfResults();
    showResult(app::toUi(eval::FormatDisplay(sum, m_precisionBox->precision())));
}

void MainWindow::deleteSelectedLine() {
    const int row = m_historyList->selectedRow();
    if (row < 0)
        return;
    m_history->removeLine(row);
    // The view moves the selection to the line that took the deleted one's place; a second
    // delete would then remove a line the user never chose.
    m_historyList->selectionModel()->clear();
    if (m_history->isEmpty())
        clearHistory();
    else
        m_journal->rewrite();
}

void MainWindow::clearHistory() {
    m_history->clear();
    setHistoryCommandsEnabled(false);
    m_journal->rewrite();
}

void MainWindow::setKeepHistory(bool keep) {
    m_errors.guard([this, keep] { m_settings.writeKeepHistory(keep); });
    m_errors.guard([this, keep] {
        if (keep)
            m_journal->turnOn(); // the lines already in the list are kept too
        else
            m_journal->turnOff();
    });
}

void MainWindow::restoreHistory() {
    // Held back and shown as one block of rows: a journal of a million lines would otherwise
    // cost the view a million single insertions.
    m_history->holdNewLines(true);
    m_errors.guard([this] {
        m_journal->restore([this](const QString& line) {
            m_history->prepend(line, m_historyList->lineWidth(line), app::LineStops(line, *m_historyList));
        });
    });
    m_history->holdNewLines(false);
    setHistoryCommandsEnabled(!m_history->isEmpty());
}

void MainWindow::flushJournal() noexcept {
    m_errors.guard([this] { m_journal->flush(); });
}

void MainWindow::importExpressionFile() {
    const QString path = m_platform.files.openFile(this, kOpenTitle, kFileFilter);
    if (path.isEmpty())
        return;
    m_expressionFilePath = path;
    m_computeFileAction->setEnabled(true);
    showInformation(QStringLiteral("算式文件已经成功导入！"));
}

void MainWindow::computeExpressionFile() {
    if (m_expressionFilePath.isEmpty() || !m_files.exists(m_expressionFilePath))
        return;
    // A line at a time: a file of any size is computed in the same memory.
    const std::unique_ptr<app::ExpressionLines> lines = m_files.openExpressionFile(m_expressionFilePath);
    {
        // A plain loop, as the command is: the window takes no input until the run ends, but
        // it shows its progress every so often.
        DeferDisplay defer(*this);
        // Destroyed before `defer`, whose end shows the last lines: they are on the disk first.
        struct KeepJournalInStep {
            MainWindow& form;
            ~KeepJournalInStep() { form.flushJournal(); }
        } keepJournal{*this};
        QElapsedTimer sincePaint;
        sincePaint.start();
        QString line;
        while (lines->next(line)) {
            setExpressionText(line);
            handleExpressionKey(QChar(u'\r'));
            if (sincePaint.hasExpired(kRunRepaintMilliseconds)) {
                flushJournal();
                repaintDuringRun();
                sincePaint.restart();
            }
        }
    }
    showInformation(QStringLiteral("全部算式已经计算完毕！"));
}

void MainWindow::exportResults() {
    // 否 to replacing a file goes back to the dialog with the typed name ready to be changed,
    // as desktop programs do; only 是 replaces, and a cancelled dialog ends the export.
    QString typed;
    for (;;) {
        typed = m_platform.files.saveFile(this, kSaveTitle, kFileFilter, typed);
        if (typed.isEmpty())
            return;
        QString path = typed;
        if (!path.endsWith(kResultsSuffix, Qt::CaseSensitive))
            path += kResultsSuffix;
        // The dialog does not ask about replacing (it would ask about the name it showed, not
        // the one written after ".txt" is added), so the question is asked here for every name.
        if (!m_files.exists(path) ||
            m_platform.messages.askYesNo(
                this, QStringLiteral("文件“%1”已存在，要替换它吗？").arg(QFileInfo(path).fileName()),
                app::toUi(eval::kCaptionNotice))) {
            // Streamed a line at a time: a long history needs no second copy of itself on the way out.
            m_files.replaceFile(path, [this](app::ByteWriter& file) {
                m_history->forEachLineOldestFirst(
                    [&file](QStringView line) { file.write(app::EncodeResultsLine(line)); });
            });
            showInformation(QStringLiteral("保存计算结果文件成功！"));
            return;
        }
    }
}

void MainWindow::setAlwaysOnTop(bool topmost) {
    // QWidget::setWindowFlag would re-create the native window: it hides the window, and the
    // base converter stays transient for the destroyed one, so the main window would cover
    // it. The flag goes to the native window that exists instead, which keeps it in place.
    const Qt::WindowFlags flags = windowFlags().setFlag(Qt::WindowStaysOnTopHint, topmost);
    overrideWindowFlags(flags);
    if (QWindow* native = windowHandle())
        native->setFlags(flags);
    if (m_baseConverter && m_baseConverter->isVisible())
        m_baseConverter->raise();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    m_errors.guard([this] { m_settings.writePrecision(m_precisionBox->precision()); });
    flushJournal();
    if (m_baseConverter)
        m_baseConverter->hide();
    event->accept();
}

void MainWindow::setHistoryCommandsEnabled(bool enabled) {
    for (QAction* action : {m_exportAction, m_resultToExpressionAction, m_expressionToExpressionAction,
                            m_sumHistoryAction, m_clearHistoryAction, m_deleteLineAction})
        action->setEnabled(enabled);
    m_clearHistoryButton->setEnabled(enabled);
    m_sumButton->setEnabled(enabled);
}

void MainWindow::showInformation(const QString& text) {
    m_platform.messages.show(this, text, kInformationCaption, ui::MessageIcon::Information);
}

void MainWindow::showResult(const QString& text) {
    m_resultEdit->setText(text);
    m_resultEdit->selectAll();
    m_platform.clipboard.setText(text);
}
