/*
 * Checks that a table of function pointers is handed out when its library opens and each requested
 * name resolves, and is refused otherwise. The C library plays the part of the library that
 * exists. Both refusals must leave one log line that names what was missing.
 */
#include "Platform/Core/Log.h"
#include "Platform/Process/LibraryTable.h"

#include <QStringList>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct StringFunctions {
    decltype(&::strlen) strlen = nullptr;
    decltype(&::strcmp) strcmp = nullptr;
};

} // namespace

TEST(LibraryTable, GivesTheTableOnlyWhenTheLibraryHasEveryFunction)
{
    // The program keeps its tables for the life of the process; the test hands this one back.
    const std::unique_ptr<const StringFunctions> table(
        LibraryTable::load<StringFunctions>("libc.so.6", [](LibraryTable& lib, StringFunctions& t) {
            LIBRARY_FUNCTION(lib, t, strlen);
            LIBRARY_FUNCTION(lib, t, strcmp);
        }));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->strlen("four"), 4u);

    // Capturing starts after the successful load, so the two lines counted below belong to the two
    // refusals.
    LogCapture log;
    EXPECT_FALSE(LibraryTable::load<StringFunctions>("libridgelark-no-such-library.so.0",
                                                     [](LibraryTable&, StringFunctions&) { FAIL() << "filled"; }));
    EXPECT_FALSE(LibraryTable::load<StringFunctions>("libc.so.6", [](LibraryTable& lib, StringFunctions& t) {
        LIBRARY_FUNCTION(lib, t, strlen);
        // strlen resolves first, so this shows that a single missing name is enough to refuse the
        // whole table.
        lib.bind(t.strcmp, "ridgelark_no_such_function");
    }));
    const QStringList lines = log.messages();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains("libridgelark-no-such-library.so.0")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains("ridgelark_no_such_function")) << lines[1].toStdString();
}
