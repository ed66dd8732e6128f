/*
 * Runs one table of variants through IsNumber(), IsIntegerTypeId() and IsFloatTypeId(), so that
 * the three answers are checked against each other for the same value.
 */
#include "platform/core/NumberTypes.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace senvara::platform;

// Every kind of integer and floating-point value is a number; text, Booleans and date-times are not, even
// when they convert to one.
TEST(NumberTypes, NumbersAreTheNumericKindsOnly)
{
    const struct {
        QVariant value;
        bool number;
        bool integer;
    } cases[] = {
        {QVariant(int(-3)), true, true},
        {QVariant(uint(3)), true, true},
        {QVariant(qlonglong(1) << 40), true, true},
        {QVariant(qulonglong(7)), true, true},
        {QVariant::fromValue(short(2)), true, true},
        {QVariant::fromValue(char(5)), true, true},
        {QVariant(2.5), true, false},
        {QVariant(1.5f), true, false},
        {QVariant(QStringLiteral("12")), false, false},
        {QVariant(true), false, false},
        {QVariant(QDateTime::currentDateTime()), false, false},
        {QVariant(), false, false},
    };
    for (const auto &c : cases) {
        // typeName() is null for an invalid variant, and the trace needs real text.
        SCOPED_TRACE(c.value.typeName() ? c.value.typeName() : "invalid");
        EXPECT_EQ(IsNumber(c.value), c.number);
        EXPECT_EQ(IsIntegerTypeId(c.value.typeId()), c.integer);
        // The float answer follows from the other two: 2.5 is a number and no integer, so true; a
        // Boolean is neither, so false.
        EXPECT_EQ(IsFloatTypeId(c.value.typeId()), c.number && !c.integer);
    }
}
