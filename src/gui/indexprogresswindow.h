// SPDX-License-Identifier: MIT
// The progress window of an index build: the headword index of folded and pinyin search
// ("建立索引") and the full-text index ("建立全文索引"), each followed by the dictionary's name.
// A small build that ends within a moment shows nothing; one that runs longer, or one of many
// entries, shows the window and lets the window's events run between its steps.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <cstdint>
#include <memory>

class QWidget;

namespace lexivo {

class ImportProgressDialog;

class IndexProgressWindow
{
public:
    /// The window, when shown, is centred over the owner's screen and belongs to it.
    explicit IndexProgressWindow(QWidget *owner);
    ~IndexProgressWindow();
    IndexProgressWindow(const IndexProgressWindow &) = delete;
    IndexProgressWindow &operator=(const IndexProgressWindow &) = delete;

    /// A build of total steps begins; caption is what the window says ("建立索引" + name).
    void start(const QString &caption, int64_t total);
    void progress(int64_t done);
    void finish();

    /// How long a build runs before its window shows, in milliseconds.
    static constexpr int64_t kDelay = 300;
    /// A build of at least this many steps shows its window at once.
    static constexpr int64_t kLargeBuild = 20000;

    /// For tests: the caption of the latest build, and how many builds began.
    const QString &caption() const { return m_caption; }
    int32_t builds() const { return m_builds; }
    bool isShown() const { return m_window != nullptr; }

private:
    void showWindow();

    QWidget *m_owner = nullptr;
    std::unique_ptr<ImportProgressDialog> m_window;
    QElapsedTimer m_clock;
    QString m_caption;
    int64_t m_total = 0;
    int64_t m_nextPaint = 0;
    int32_t m_builds = 0;
    bool m_running = false;
};

} // namespace lexivo
