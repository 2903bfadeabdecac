#pragma once
// The main window. It holds no logic of its own: a calculation goes from the expression box
// to the engine (eval::RunCalculation, which trims the "=", normalises, checks the brackets,
// evaluates and formats), and the outcome comes back to the result box, the last result, the
// history (app::HistoryModel shown by app::HistoryView) and the clipboard. The engine's notices
// become message boxes here. Files go through app::FileSystem and app/files.h (expression and
// results files), the precision and the keep-history option through app::SettingsFile, the
// history lines kept across restarts through app::Journal, and everything that fails outside a
// calculation through the general error handler (app::ErrorReporter). Message boxes, file
// dialogs, the clipboard and the URL opener come in as ui::Platform, so tests replace them. The
// compute-file command runs the same calculation line by line, writing the widgets and the
// clipboard only where they can be seen (DeferredDisplay below).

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
class Journal;
class HistoryView;
class PlainLineEdit;
class PrecisionBox;
class WindowNotices;
} // namespace app

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    MainWindow(ui::Platform platform, const QString& settingsPath, app::FileSystem& files = app::LocalFiles(),
               QWidget* parent = nullptr);
    ~MainWindow() override;

    // The windows the menu items and buttons open; they stay owned by their parent.
    void setToolWindows(QDialog* aboutDialog, QDialog* baseConverter, QDialog* rootDialog,
                        QDialog* wordingDialog);
    // Builds the tool windows (and hands them to setToolWindows) the first time one is asked
    // for, so the main window does not wait for four hidden windows and their fonts at start.
    void setToolWindowMaker(std::function<void()> make);
    // Makes the tool windows now unless they exist; a command that needs one calls it first.
    void makeToolWindows();
    // Puts `text` after the last character of the expression box, the caret after it and the
    // focus in the box.
    void appendToExpression(const QString& text);
    // The result box's text.
    QString resultText() const;
    double lastResult() const { return m_lastResult; }
    const QString& expressionFilePath() const { return m_expressionFilePath; }
    const QString& settingsPath() const { return m_settings.path(); }
    int horizontalExtent() const;
    app::ErrorReporter& errorReporter() { return m_errors; }
    // Places the window in the middle of its screen and shows it.
    void showCentred();

    // Runs the calculation when `key` is Enter (code 13); other characters belong to the box.
    void handleExpressionKey(QChar key);

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildControls(QWidget* client);
    void buildMenus();
    void loadSettings();

    void updateExpressionCommands();
    void calculate();
    void calculateCurrentExpression();
    void clearExpression();
    void reformatLastResult();
    void setLastResult(double value);
    void insertChosenFunction(int index);
    void openRootDialog();
    void openWordingDialog();
    void appendSelectedResult();
    void appendSelectedExpression();
    void sumHistory();
    void deleteSelectedLine();
    void clearHistory();
    // Keeps the history across restarts (app::Journal) or stops keeping it.
    void setKeepHistory(bool keep);
    // Puts the journal's lines back into the history, newest on top, at start.
    void restoreHistory();
    // Writes the history lines the journal has not written yet; reports a failure.
    void flushJournal() noexcept;
    void importExpressionFile();
    void computeExpressionFile();
    void exportResults();
    void setAlwaysOnTop(bool topmost);
    void showBaseConverter();
    void showAbout();

    void setHistoryCommandsEnabled(bool enabled);
    void showInformation(const QString& text);
    void showResult(const QString& text);

    // The expression box and the calculated result as the calculation reads and writes them: at
    // once, or kept back while a file runs (below).
    QString expressionText() const;
    void setExpressionText(const QString& text);
    void clearExpressionText();
    void showCalculatedResult(const QString& text);
    // Writes what was kept back, so the window shows what the line-by-line run has reached.
    void flushDisplay();
    // Shows the run's progress: flushes and paints the whole window now.
    void repaintDuringRun();

    // While the compute-file command runs, the expression box, the result box and the clipboard
    // are written only where their content can be seen: before a message box, when the window
    // repaints, and at the end of the run. Each flush replays the last writes the run made (the
    // expression set and then perhaps cleared, the result set and selected, the clipboard set),
    // so the widgets end in the same state, undo step included, without laying out texts no one
    // could see. The history's new lines are held back with them and reach the list as one block
    // of rows at each flush (HistoryModel::holdNewLines).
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
    std::unique_ptr<app::Journal> m_journal;

    double m_lastResult = 0;
    bool m_hasLastResult = false; // computed this session (restored lines carry no value)
    QString m_expressionFilePath;

    std::function<void()> m_makeToolWindows;
    QPointer<QDialog> m_aboutDialog;
    QPointer<QDialog> m_baseConverter;
    QPointer<QDialog> m_rootDialog;
    QPointer<QDialog> m_wordingDialog;

    QLabel* m_expressionLabel = nullptr;
    app::PlainLineEdit* m_expressionEdit = nullptr;
    QPushButton* m_clearExpressionButton = nullptr;
    QLabel* m_functionLabel = nullptr;
    QComboBox* m_functionList = nullptr;
    app::PrecisionBox* m_precisionBox = nullptr;
    QLabel* m_precisionLabel = nullptr;
    app::PlainLineEdit* m_resultEdit = nullptr;
    QPushButton* m_wordingButton = nullptr;
    QLabel* m_historyLabel = nullptr;
    QPushButton* m_sumButton = nullptr;
    QPushButton* m_clearHistoryButton = nullptr;
    app::HistoryView* m_historyList = nullptr;

    QMenu* m_taskMenu = nullptr;
    QAction* m_calculateAction = nullptr;
    QAction* m_computeFileAction = nullptr;
    QAction* m_importAction = nullptr;
    QAction* m_exportAction = nullptr;
    QAction* m_alwaysOnTopAction = nullptr;
    QAction* m_keepHistoryAction = nullptr;
    QAction* m_exitAction = nullptr;
    QMenu* m_toolsMenu = nullptr;
    QAction* m_baseConverterAction = nullptr;
    QMenu* m_helpMenu = nullptr;
    QAction* m_helpTopicsAction = nullptr;
    QAction* m_checkUpdatesAction = nullptr;
    QAction* m_homePageAction = nullptr;
    QAction* m_forumAction = nullptr;
    QAction* m_aboutAction = nullptr;
    QMenu* m_historyMenu = nullptr;
    QAction* m_resultToExpressionAction = nullptr;
    QAction* m_expressionToExpressionAction = nullptr;
    QAction* m_sumHistoryAction = nullptr;
    QAction* m_deleteLineAction = nullptr;
    QAction* m_clearHistoryAction = nullptr;
};
