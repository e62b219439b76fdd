// SPDX-License-Identifier: MIT
#include "spinedit.h"

#include <QLineEdit>
#include <algorithm>
#include <optional>

namespace lexivo {

namespace {

/// A whole number with an optional sign; nothing for any other text or one out of 32 bits.
std::optional<int64_t> ReadWholeNumber(const QString &text)
{
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok, 10);
    if (!ok || value < INT32_MIN || value > INT32_MAX) {
        return std::nullopt;
    }
    return value;
}

} // namespace

TCSpinEdit::TCSpinEdit(QWidget *parent) : QAbstractSpinBox(parent)
{
    setAccelerated(false);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setKeyboardTracking(true);
    lineEdit()->setText(QStringLiteral("0"));
}

void TCSpinEdit::SetMinValue(int32_t value)
{
    Min = value;
    update();
}

void TCSpinEdit::SetMaxValue(int32_t value)
{
    Max = value;
    update();
}

int32_t TCSpinEdit::Clamp(int64_t value) const
{
    const int64_t high = std::max(Min, Max);
    return static_cast<int32_t>(std::clamp<int64_t>(value, Min, high));
}

int32_t TCSpinEdit::Value()
{
    const std::optional<int64_t> value = ReadWholeNumber(lineEdit()->text());
    if (!value) {
        lineEdit()->setText(QString::number(Min));
        return Min;
    }
    return static_cast<int32_t>(*value);
}

void TCSpinEdit::SetValue(int32_t value)
{
    const QString text = QString::number(Clamp(value));
    if (lineEdit()->text() != text) {
        lineEdit()->setText(text);
    }
}

void TCSpinEdit::stepBy(int steps)
{
    SetValue(Clamp(static_cast<int64_t>(Value()) + steps));
    selectAll();
}

QValidator::State TCSpinEdit::validate(QString &input, int &) const
{
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QChar c = input.at(i);
        const bool sign = (c == u'-' || c == u'+') && i == 0;
        if ((c < u'0' || c > u'9') && !sign) {
            return QValidator::Invalid;
        }
    }
    return QValidator::Acceptable;
}

QAbstractSpinBox::StepEnabled TCSpinEdit::stepEnabled() const
{
    const std::optional<int64_t> value = ReadWholeNumber(lineEdit()->text());
    const int64_t current = value.value_or(Min);
    StepEnabled enabled = StepNone;
    if (current < std::max(Min, Max)) {
        enabled |= StepUpEnabled;
    }
    if (current > Min) {
        enabled |= StepDownEnabled;
    }
    return enabled;
}

void TCSpinEdit::focusOutEvent(QFocusEvent *event)
{
    SetValue(Clamp(Value()));
    QAbstractSpinBox::focusOutEvent(event);
}

} // namespace lexivo
