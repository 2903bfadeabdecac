#pragma once
// The main window, TForm1. It holds no logic of its own: a calculation goes from Edit1 to the
// engine (eval::RunCalculation, which trims the "=", normalises, checks the brackets,
// evaluates and formats), and the outcome comes back to Edit2, LastResult, the history
// (app::HistoryModel) and the clipboard. The engine's notices become message boxes here.
// Files go through app::FileSystem and app/files.h (GBK expression and results files), the
// precision through app::SettingsFile, and everything that fails outside a calculation
// through the general error handler (app::ErrorReporter). Message boxes, file dialogs, the
// clipboard and the URL opener come in as ui::Platform, so tests replace them. The compute-list
// command runs the same calculation line by line, writing the widgets and the clipboard only
// where they can be seen (DeferredDisplay below).

#include <QFontMetrics>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

#include "app/errorhandler.h"
#include "app/files.h"
#include "app/settings.h"
#include "ui/platform.h"

class QAction;
class QComboBox;
class QDialog;
class QLabel;
class QMenu;
class QPushButton;

namespace app {
class HistoryModel;
class HistoryView;
class PlainLineEdit;
class PrecisionBox;
class WindowNotices;
} // namespace app

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    TForm1(ui::Platform platform, const QString& settingsPath, app::FileSystem& files = app::LocalFiles(),
           QWidget* parent = nullptr);
    ~TForm1() override;

    // The windows the menu items and buttons open; they stay owned by their parent.
    void setToolWindows(QDialog* form2, QDialog* form3, QDialog* form4, QDialog* form5);
    // Builds the tool windows (and hands them to setToolWindows) the first time one is asked
    // for, so the main window does not wait for four hidden windows and their fonts at start.
    void setToolWindowMaker(std::function<void()> make);
    // Makes the tool windows now unless they exist; a command that needs one calls it first.
    void makeToolWindows();
    // Puts `text` after the last character of Edit1, the caret after it and the focus in Edit1.
    void AppendToExpression(const QString& text);
    // Edit2's text.
    QString resultText() const;
    double lastResult() const { return LastResult; }
    const QString& expressionFilePath() const { return ExpressionFilePath; }
    const QString& settingsPath() const { return m_settings.path(); }
    int horizontalExtent() const;
    app::ErrorReporter& errorReporter() { return m_errors; }
    // Places the window in the middle of its screen and shows it.
    void showCentred();

    // Runs the calculation when `key` is Enter (code 13); other characters belong to Edit1.
    void Edit1KeyPress(QChar key);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls(QWidget* client);
    void buildMenus();
    void FormCreate();

    void Edit1Change();
    void calculate();
    void C1Click();
    void Button1Click();
    void fsChange();
    void hsListClick(int index);
    void Button13Click();
    void Button4Click();
    void RListDblClick();
    void C2Click();
    void Button18Click();
    void E1Click();
    void Button2Click();
    void I1Click();
    void L1Click();
    void O1Click();
    void P1Click(bool topmost);
    void B1Click();
    void A1Click();

    void setHistoryCommandsEnabled(bool enabled);
    void showInformation(const QString& text);
    void showResult(const QString& text);

    // Edit1 and the calculated result as the calculation reads and writes them: at once, or
    // kept back while a list runs (below).
    QString expressionText() const;
    void setExpressionText(const QString& text);
    void clearExpression();
    void showCalculatedResult(const QString& text);
    // Writes what was kept back, so the window shows what the line-by-line run has reached.
    void flushDisplay();
    // Shows the run's progress: flushes and paints the whole window now.
    void repaintDuringRun();

    // While the compute-list command runs, Edit1, Edit2 and the clipboard are written only
    // where their content can be seen: before a message box, when the window repaints, and at
    // the end of the run. Each flush replays the last writes the run made (Edit1 set and then
    // perhaps cleared, Edit2 set and selected, the clipboard set), so the widgets end in the
    // same state, undo step included, without laying out texts no one could see.
    struct DeferredDisplay {
        bool active = false;
        bool expressionSet = false;
        QString expression;
        bool expressionCleared = false;
        bool resultSet = false;
        QString result;
    };
    class DeferDisplay;
    DeferredDisplay m_deferred;

    ui::Platform m_platform;
    app::FileSystem& m_files;
    app::SettingsFile m_settings;
    app::ErrorReporter m_errors;
    std::unique_ptr<app::WindowNotices> m_notices;
    app::HistoryModel* m_history = nullptr;

    double LastResult = 0;
    QString ExpressionFilePath;

    std::function<void()> m_makeToolWindows;
    QPointer<QDialog> m_form2;
    QPointer<QDialog> m_form3;
    QPointer<QDialog> m_form4;
    QPointer<QDialog> m_form5;

    QLabel* Label1 = nullptr;
    app::PlainLineEdit* Edit1 = nullptr;
    QPushButton* Button1 = nullptr;
    QLabel* Label4 = nullptr;
    QComboBox* hsList = nullptr;
    app::PrecisionBox* fs = nullptr;
    QLabel* Label2 = nullptr;
    app::PlainLineEdit* Edit2 = nullptr;
    QPushButton* Button4 = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* Button18 = nullptr;
    QPushButton* Button2 = nullptr;
    app::HistoryView* RList = nullptr;

    QMenu* T1 = nullptr;
    QAction* C1 = nullptr;
    QAction* L1 = nullptr;
    QAction* I1 = nullptr;
    QAction* O1 = nullptr;
    QAction* P1 = nullptr;
    QAction* X1 = nullptr;
    QMenu* T3 = nullptr;
    QAction* B1 = nullptr;
    QMenu* H1 = nullptr;
    QAction* T2 = nullptr;
    QAction* U1 = nullptr;
    QAction* W1 = nullptr;
    QAction* B2 = nullptr;
    QAction* A1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* N3 = nullptr;
    QAction* C2 = nullptr;
    QAction* A2 = nullptr;
    QAction* E1 = nullptr;
    QAction* L2 = nullptr;
};
