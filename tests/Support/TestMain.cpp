#include <gtest/gtest.h>

#include <QCoreApplication>

// Tests run without a display; Qt pieces that need an application object
// (the MIME database, the Qt-dispatched looper) find one here.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
