// SPDX-License-Identifier: MIT
#include "spinedit.h"

#include <QLineEdit>
#include <algorithm>
#include <optional>

namespace lexivo {

namespace {

/// A whole number with an optional sign; nothing for any other text or one out of 32 bits.
std::optional<int64_t> readWholeNumber(const QString &text)
{
    bool ok = false;
    // The text is trimmed and read in base 10: " +42 " gives 42, while "3000000000" or "4x" give
    // nothing.
    const qlonglong value = text.trimmed().toLongLong(&ok, 10);
    if (!ok || value < INT32_MIN || value > INT32_MAX) {
        return std::nullopt;
    }
    return value;
}

} // namespace

SpinEdit::SpinEdit(QWidget *parent) : QAbstractSpinBox(parent)
{
    setAccelerated(false);
    // On focus loss, text that is not Acceptable falls back to the previous value.
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setKeyboardTracking(true);
    lineEdit()->setText(QStringLiteral("0"));
}

void SpinEdit::setMinValue(int32_t value)
{
    m_min = value;
    // The widget is repainted so the arrows reflect the new bound.
    update();
}

void SpinEdit::setMaxValue(int32_t value)
{
    m_max = value;
    update();
}

int32_t SpinEdit::clamp(int64_t value) const
{
    // If the maximum lies below the minimum, the range collapses to the minimum: with min 5 and
    // max 3, clamp(4) gives 5.
    const int64_t high = std::max(m_min, m_max);
    return static_cast<int32_t>(std::clamp<int64_t>(value, m_min, high));
}

int32_t SpinEdit::value()
{
    const std::optional<int64_t> number = readWholeNumber(lineEdit()->text());
    // Unreadable text, such as empty text or a lone sign, is replaced by the minimum. A readable
    // number is returned as typed, not clamped.
    if (!number) {
        lineEdit()->setText(QString::number(m_min));
        return m_min;
    }
    return static_cast<int32_t>(*number);
}

void SpinEdit::setValue(int32_t value)
{
    const QString text = QString::number(clamp(value));
    // The text is rewritten only when it differs, so setting the shown value leaves the edit and
    // its cursor alone.
    if (lineEdit()->text() != text) {
        lineEdit()->setText(text);
    }
}

void SpinEdit::stepBy(int steps)
{
    // The sum is taken in 64 bits so stepping at INT32_MAX cannot overflow before clamping. The
    // text is then selected so typing replaces it.
    setValue(clamp(static_cast<int64_t>(value()) + steps));
    selectAll();
}

QValidator::State SpinEdit::validate(QString &input, int &) const
{
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QChar c = input.at(i);
        const bool sign = (c == u'-' || c == u'+') && i == 0;
        // Only digits and a sign in the first place pass. Empty text and a lone "-" are
        // Acceptable, and value() later reads them as the minimum.
        if ((c < u'0' || c > u'9') && !sign) {
            return QValidator::Invalid;
        }
    }
    return QValidator::Acceptable;
}

QAbstractSpinBox::StepEnabled SpinEdit::stepEnabled() const
{
    const std::optional<int64_t> number = readWholeNumber(lineEdit()->text());
    // Unreadable text counts as the minimum, so only the up arrow works, and only when the maximum
    // is above it.
    const int64_t current = number.value_or(m_min);
    StepEnabled enabled = StepNone;
    if (current < std::max(m_min, m_max)) {
        enabled |= StepUpEnabled;
    }
    if (current > m_min) {
        enabled |= StepDownEnabled;
    }
    return enabled;
}

void SpinEdit::focusOutEvent(QFocusEvent *event)
{
    // The typed number is brought into range on leaving: 500 with a maximum of 200 becomes 200.
    setValue(clamp(value()));
    QAbstractSpinBox::focusOutEvent(event);
}

} // namespace lexivo
