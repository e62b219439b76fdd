// SPDX-License-Identifier: MIT
// A number field with up and down buttons for whole numbers between MinValue and MaxValue.
//   - A new field shows "0", whatever its bounds.
//   - Value() reads the text as a whole number; a text that is no number reads as MinValue, and
//     the field then shows MinValue. A number typed outside the bounds is returned as typed.
//   - SetValue() brings the number into [MinValue, MaxValue] before showing it; leaving the field
//     does the same with what it holds.
//   - The buttons and the arrow keys step by 1 within the bounds.
#pragma once

#include <QAbstractSpinBox>
#include <cstdint>

namespace lexivo {

class TCSpinEdit : public QAbstractSpinBox
{
    Q_OBJECT

public:
    explicit TCSpinEdit(QWidget *parent = nullptr);

    int32_t MinValue() const { return Min; }
    int32_t MaxValue() const { return Max; }
    /// Changing a bound leaves the text as it is.
    void SetMinValue(int32_t value);
    void SetMaxValue(int32_t value);

    int32_t Value();
    void SetValue(int32_t value);

    void stepBy(int steps) override;
    using QAbstractSpinBox::lineEdit; // the text part, for whoever types into it
    QValidator::State validate(QString &input, int &pos) const override;

protected:
    StepEnabled stepEnabled() const override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int32_t Clamp(int64_t value) const;

    int32_t Min = 0;
    int32_t Max = 0;
};

} // namespace lexivo
