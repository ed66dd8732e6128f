#include "platform/core/ClassName.h"

#include <QObject>
#include <gtest/gtest.h>

using namespace senvara::platform;

namespace senvara::platform::nested {
class TNamedThing : public QObject {
    Q_OBJECT
};
} // namespace senvara::platform::nested

// Forms, messages and stored file names know a class by its own name, not by its namespace.
TEST(ClassName, IsTheNameWithoutTheNamespace)
{
    nested::TNamedThing thing;
    QObject plain;
    EXPECT_EQ(ClassNameOf(&thing), QStringLiteral("TNamedThing"));
    EXPECT_EQ(ClassNameOf(&nested::TNamedThing::staticMetaObject), QStringLiteral("TNamedThing"));
    EXPECT_EQ(ClassNameOf(&plain), QStringLiteral("QObject"));
    EXPECT_EQ(ClassNameOf(static_cast<const QObject *>(nullptr)), QString());
}

#include "ClassNameTest.moc"
