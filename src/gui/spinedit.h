// SPDX-License-Identifier: MIT
// A number field with up and down buttons for whole numbers between minValue and maxValue.
//   - A new field shows "0", whatever its bounds.
//   - value() reads the text as a whole number; a text that is no number reads as minValue, and
//     the field then shows minValue. A number typed outside the bounds is returned as typed.
//   - setValue() brings the number into [minValue, maxValue] before showing it; leaving the field
//     does the same with what it holds.
//   - The buttons and the arrow keys step by 1 within the bounds.
#pragma once

#include <QAbstractSpinBox>
#include <cstdint>

namespace lexivo {

class SpinEdit : public QAbstractSpinBox
{
    Q_OBJECT

public:
    explicit SpinEdit(QWidget *parent = nullptr);

    int32_t minValue() const { return m_min; }
    int32_t maxValue() const { return m_max; }
    /// Changing a bound leaves the text as it is.
    void setMinValue(int32_t value);
    void setMaxValue(int32_t value);

    int32_t value();
    void setValue(int32_t value);

    void stepBy(int steps) override;
    using QAbstractSpinBox::lineEdit; // the text part, for whoever types into it
    QValidator::State validate(QString &input, int &pos) const override;

protected:
    StepEnabled stepEnabled() const override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int32_t clamp(int64_t value) const;

    int32_t m_min = 0;
    int32_t m_max = 0;
};

} // namespace lexivo
