// SPDX-License-Identifier: MIT
// The help file against the program: every control the help names (marked <span class="ui">) is a
// menu item, button, page or choice the window and its dialogs really have, every menu path
// ("选项→阅读") leads through the real menus, and the section on the search modes lists and counts
// the modes the Option menu offers.
#include "dictionarymanager.h"
#include "guifixture.h"
#include "optionsdialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QtTest/QTest>

using namespace lexivo;
using namespace lexivo::test;

namespace {

/// A caption as a user reads it: without the accelerator's "&" and without blanks inside it
/// ("退出( E&xit)" reads "退出(Exit)", "&3.汉字字典" reads "3.汉字字典").
QString Readable(QString caption)
{
    caption.remove(QLatin1Char('&'));
    caption.remove(QLatin1Char(' '));
    return caption.trimmed();
}

/// Whether the help's name for a control names this caption: the caption itself, or its Chinese
/// part before the English one in brackets ("选项" for "选项(Option)").
bool Names(const QString &name, const QString &caption)
{
    const QString readable = Readable(caption);
    return !readable.isEmpty() &&
           (readable == Readable(name) || readable.section(QLatin1Char('('), 0, 0) == Readable(name));
}

/// Every caption a user can see or hear on the controls of these windows.
QStringList Captions(const QList<const QWidget *> &windows)
{
    QStringList captions;
    for (const QWidget *window : windows) {
        for (const QAction *action : window->findChildren<QAction *>()) {
            captions << action->text();
        }
        for (const QMenu *menu : window->findChildren<QMenu *>()) {
            captions << menu->title();
        }
        for (const QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
            captions << button->text() << button->toolTip() << button->accessibleName();
        }
        for (const QTabWidget *pages : window->findChildren<QTabWidget *>()) {
            for (int i = 0; i < pages->count(); ++i) {
                captions << pages->tabText(i);
            }
        }
        for (const QGroupBox *group : window->findChildren<QGroupBox *>()) {
            captions << group->title();
        }
        for (const QComboBox *box : window->findChildren<QComboBox *>()) {
            for (int i = 0; i < box->count(); ++i) {
                captions << box->itemText(i);
            }
        }
    }
    return captions;
}

/// Follows a menu path ("选项", "阅读") from the menu bar; empty when it leads nowhere.
QString FollowMenus(const QMenuBar &bar, const QStringList &path)
{
    QList<QAction *> level = bar.actions();
    QString reached;
    for (const QString &step : path) {
        const auto found = std::find_if(level.begin(), level.end(),
                                        [&step](const QAction *action) { return Names(step, action->text()); });
        if (found == level.end()) {
            return {};
        }
        reached = (*found)->text();
        level = (*found)->menu() != nullptr ? (*found)->menu()->actions() : QList<QAction *>{};
    }
    return reached;
}

struct Section
{
    QString Anchor;
    QString Html;
};

/// The help's sections, each from its <h2> to the next.
QList<Section> Sections(const QString &help)
{
    static const QRegularExpression heading(QStringLiteral("<h2><a name=\"([a-z]+)\"></a>"));
    QList<std::pair<QString, qsizetype>> starts;
    for (auto it = heading.globalMatch(help); it.hasNext();) {
        const auto match = it.next();
        starts.append({match.captured(1), match.capturedStart()});
    }
    QList<Section> sections;
    for (qsizetype i = 0; i < starts.size(); ++i) {
        const qsizetype end = i + 1 < starts.size() ? starts[i + 1].second : help.size();
        sections.append({starts[i].first, help.mid(starts[i].second, end - starts[i].second)});
    }
    return sections;
}

QString PlainText(const QString &html)
{
    return QTextDocumentFragment::fromHtml(html).toPlainText();
}

const QStringList kChineseNumbers = {QStringLiteral("零"), QStringLiteral("一"), QStringLiteral("二"),
                                     QStringLiteral("三"), QStringLiteral("四"), QStringLiteral("五"),
                                     QStringLiteral("六"), QStringLiteral("七"), QStringLiteral("八"),
                                     QStringLiteral("九"), QStringLiteral("十")};

} // namespace

class HelpFileTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QFile file(QStringLiteral(LEXIVO_HELP_SOURCE));
        QVERIFY2(file.open(QIODevice::ReadOnly), LEXIVO_HELP_SOURCE);
        m_help = QString::fromUtf8(file.readAll());
        m_sections = Sections(m_help);
        QVERIFY(m_sections.size() >= 18);
    }

    // Each control the help names, section by section, is one the program shows.
    void namedControlsExist()
    {
        WindowFixture fixture;
        AddDictionary(fixture.Folder(), QStringLiteral("hy"), QStringLiteral("汉语"), true, NumberedEntries(3));
        MainWindow &form = fixture.Open();
        Child<QAction>(form, "HandwritingItem")->trigger(); // the "查字" window, made when first opened
        const auto options = MakeOptionsDialog(form);
        DictionaryManager manager(form.shelf(), Services(form), form.ui(), form);
        const QStringList captions = Captions({&form, options.get(), &manager});

        static const QRegularExpression marked(QStringLiteral("<span class=\"ui\">([^<]+)</span>"));
        int names = 0;
        for (const Section &section : m_sections) {
            for (auto it = marked.globalMatch(section.Html); it.hasNext();) {
                const QString name = it.next().captured(1);
                ++names;
                if (name.contains(QStringLiteral("→"))) {
                    QVERIFY2(!FollowMenus(*form.menuBar(), name.split(QStringLiteral("→"))).isEmpty(),
                             qPrintable(section.Anchor + QStringLiteral(": no menu path ") + name));
                    continue;
                }
                const bool exists = std::any_of(captions.begin(), captions.end(),
                                                [&name](const QString &caption) { return Names(name, caption); });
                QVERIFY2(exists, qPrintable(section.Anchor + QStringLiteral(": no control ") + name));
            }
        }
        QVERIFY(names >= 40); // the help marks its controls
    }

    // The section on the search modes counts them right and has a row for each the menu offers.
    void modesSectionMatchesTheMenu()
    {
        WindowFixture fixture;
        AddDictionary(fixture.Folder(), QStringLiteral("hy"), QStringLiteral("汉语"), true, NumberedEntries(3));
        const Controls controls(fixture.Open());
        QStringList modes;
        for (const QAction *mode : {controls.normalModeAction, controls.exactModeAction, controls.includeModeAction,
                                    controls.pinyinModeAction, controls.fullTextModeAction}) {
            modes << Readable(mode->text()).section(QLatin1Char('('), 0, 0);
        }

        const auto section = std::find_if(m_sections.begin(), m_sections.end(),
                                          [](const Section &s) { return s.Anchor == QStringLiteral("modes"); });
        QVERIFY(section != m_sections.end());
        const QString title = PlainText(section->Html.section(QStringLiteral("</h2>"), 0, 0));
        QVERIFY2(title.contains(kChineseNumbers.value(static_cast<int>(modes.size())) + QStringLiteral("种查找方式")),
                 qPrintable(title));
        for (const QString &mode : modes) {
            QVERIFY2(title.contains(mode), qPrintable(mode));
        }
        // The table's first column: the modes, each once.
        static const QRegularExpression row(QStringLiteral("<tr><td>([^<]+)</td>"));
        QStringList rows;
        for (auto it = row.globalMatch(section->Html); it.hasNext();) {
            rows << it.next().captured(1);
        }
        QCOMPARE(rows, modes);
        // The table of contents says the same as the heading.
        QVERIFY(m_help.contains(QStringLiteral("<a href=\"#modes\">") + title.section(QStringLiteral(". "), 1)));
    }

private:
    QString m_help;
    QList<Section> m_sections;
};

QTEST_MAIN(HelpFileTest)
#include "tst_helpfile.moc"
