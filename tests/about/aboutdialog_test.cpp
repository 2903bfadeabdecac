#include "about/aboutdialog.h"

#include "about/links.h"

#include <QEnterEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

class RecordingUrlOpener final : public ui::UrlOpener {
  public:
    void open(const QUrl& url) override { opened << url; }
    QList<QUrl> opened;
};

QColor TextColour(const QLabel* label) {
    return label->palette().color(QPalette::WindowText);
}

} // namespace

class AboutDialogTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        m_urls = std::make_unique<RecordingUrlOpener>();
        m_form = std::make_unique<AboutDialog>(*m_urls);
        m_form->show();
    }
    void cleanup() { m_form.reset(); }

    void linksOpenTheirAddresses_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("shownText");
        QTest::newRow("home page") << "homePageLink" << about::HomePageUrl()
                                   << about::HomePageUrl().toString();
        QTest::newRow("forum") << "forumLink" << about::ForumUrl() << about::ForumUrl().toString();
        QTest::newRow("bug-report mail")
            << "bugMailLink" << about::BugReportMailUrl() << about::BugReportAddress();
    }
    void linksOpenTheirAddresses() {
        QFETCH(QString, label);
        QFETCH(QUrl, url);
        QFETCH(QString, shownText);
        auto* link = m_form->findChild<QLabel*>(label);
        QVERIFY(link);
        QCOMPARE(link->text(), shownText);
        QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(!link->toolTip().isEmpty());

        QTest::mouseClick(link, Qt::LeftButton);

        QCOMPARE(m_urls->opened, QList<QUrl>{url});
        QVERIFY(m_form->isVisible());
    }

    void aPressThatEndsOutsideTheLinkOpensNothing() {
        auto* link = m_form->findChild<QLabel*>(QStringLiteral("homePageLink"));
        QTest::mousePress(link, Qt::LeftButton);
        QTest::mouseRelease(link, Qt::LeftButton, {}, QPoint(link->width() + 20, link->height() + 20));
        QVERIFY(m_urls->opened.isEmpty());
    }

    void linksTurnRedUnderThePointerAndBlueAgain() {
        for (const char* name : {"homePageLink", "forumLink", "bugMailLink"}) {
            auto* link = m_form->findChild<QLabel*>(QString::fromLatin1(name));
            QCOMPARE(TextColour(link), QColor(Qt::blue));
            QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), link->mapToGlobal(QPointF(1, 1)));
            QCoreApplication::sendEvent(link, &enter);
            QCOMPARE(TextColour(link), QColor(Qt::red));
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(link, &leave);
            QCOMPARE(TextColour(link), QColor(Qt::blue));
        }
        QVERIFY(m_urls->opened.isEmpty());
    }

    void showsTheProgramAndItsIcon() {
        QCOMPARE(m_form->windowTitle(), QStringLiteral("关于 Velmora"));
        QCOMPARE(m_form->findChild<QLabel*>(QStringLiteral("titleLabel"))->text(),
                 QStringLiteral("Velmora V1.5"));
        QCOMPARE(m_form->findChild<QLabel*>(QStringLiteral("buildDateLabel"))->text(),
                 QStringLiteral("编译时间：") + about::BuildDate());
        // The picture comes from a resource compiled into a static library, which a link can
        // silently drop.
        auto* image = m_form->findChild<QLabel*>(QStringLiteral("icon"));
        QVERIFY(image && !image->pixmap().isNull());
    }

    void closeButtonIsTheDefaultAndHidesTheBox() {
        auto* close = m_form->findChild<QPushButton*>(QStringLiteral("closeButton"));
        QVERIFY(close->isDefault());
        QTest::keyClick(m_form.get(), Qt::Key_Return);
        QVERIFY(!m_form->isVisible());
        QCOMPARE(m_form->result(), int(QDialog::Accepted));
        QVERIFY(m_urls->opened.isEmpty());
    }

  private:
    std::unique_ptr<RecordingUrlOpener> m_urls;
    std::unique_ptr<AboutDialog> m_form;
};

QTEST_MAIN(AboutDialogTest)
#include "aboutdialog_test.moc"
