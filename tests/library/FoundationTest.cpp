/*
 * Checks the small pieces the rest of the library rests on: the growable byte buffer, the
 * case-insensitive text helpers, the file-opening helper and the exception tree. The tests share
 * no state and can run in any order. Buffers are compared as std::string through Bytes, so zero
 * bytes and the exact length count. Exceptions are caught through a base type, which checks the
 * inheritance along with the message.
 */
#include "ArgumentException.h"
#include "ComicLibraryAlreadyExistsException.h"
#include "FileFormatMinizipException.h"
#include "VByteArray.h"
#include "VUtilities.h"

#include "ComicTesting.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Velloran;
using TestSupport::Bytes;

TEST(VByteArray, ResizeGrowsWithFillAndShrinksKeepingLeadingBytes) {
    VByteArray bytes(3, 'x');
    EXPECT_EQ(Bytes(bytes), "xxx");
    bytes.Resize(5, 'y');
    EXPECT_EQ(Bytes(bytes), "xxxyy");
    bytes.Resize(2, 'z');
    EXPECT_EQ(Bytes(bytes), "xx");
}

TEST(VByteArray, AppendIgnoresNonPositiveLengthsAndKeepsZeroBytes) {
    // The length is passed because the literal holds a zero byte; taken as a C string it would end
    // after "a".
    VByteArray bytes("a\0b", 3);
    bytes.Append("zz", 0);
    bytes.Append("zz", -4);
    EXPECT_EQ(Bytes(bytes), std::string("a\0b", 3));
    bytes.Append(VByteArray("cd", 2));
    bytes.Append('e');
    EXPECT_EQ(Bytes(bytes), std::string("a\0bcde", 6));
}

TEST(VByteArray, CopiesAreIndependentAndNegativeSizesAreRefused) {
    VByteArray original("abc", 3);
    VByteArray copy = original;
    copy[0] = 'X';
    EXPECT_EQ(Bytes(original), "abc");
    EXPECT_EQ(Bytes(copy), "Xbc");
    EXPECT_THROW(VByteArray(-1, 'a'), std::length_error);
    EXPECT_THROW(original.Resize(-2, 'a'), std::length_error);
    EXPECT_EQ(VByteArray(nullptr, 0).Size(), 0);
}

TEST(VUtilities, CaseInsensitiveCompareOrdersLikeLoweredStrings) {
    EXPECT_LT(VUtilities::CaseInsensitiveCompare("abc", "ABD"), 0);
    EXPECT_EQ(VUtilities::CaseInsensitiveCompare("Abc", "aBC"), 0);
    EXPECT_LT(VUtilities::CaseInsensitiveCompare("ab", "abc"), 0);
    // Both sides lowered, "ab" is a prefix of "abc", so the length decides, not the case of the
    // letters.
    EXPECT_LT(VUtilities::CaseInsensitiveCompare("ab", "ABC"), 0);
    EXPECT_GT(VUtilities::CaseInsensitiveCompare("b", "A"), 0);
    // Bytes above 127 compare as unsigned values.
    EXPECT_GT(VUtilities::CaseInsensitiveCompare("\xc3\xa9", "z"), 0);
    // This helper is a less-than test, as sorted containers need, not a three-way result.
    EXPECT_FALSE(string_compare_nocase("b", "A"));
    EXPECT_TRUE(string_compare_nocase("A", "b"));
}

TEST(VUtilities, OpenfstreamReportsFailureThroughTheStream) {
    std::ifstream missing;
    VUtilities::Openfstream(missing, "/nonexistent/folder/file", std::ios::in);
    EXPECT_FALSE(missing.is_open());
    EXPECT_TRUE(missing.fail());
}

TEST(Exceptions, TreeAndMessages) {
    try {
        throw ArgumentException("The file path cannot be empty.");
    } catch (const DataException& e) {
        EXPECT_STREQ(e.what(), "The file path cannot be empty.");
    }
    ComicLibraryAlreadyExistsException original("exists.");
    // Copying into the base type by value drops the derived part, so the message has to live in
    // the base.
    VException copy = original;
    EXPECT_STREQ(copy.what(), "exists.");

    // The minizip exception is a format failure like any other, its status kept.
    try {
        throw FileFormatMinizipException("The file could not be read.", -103);
    } catch (const FileFormatException& e) {
        EXPECT_STREQ(e.what(), "The file could not be read.");
        const auto* minizip = dynamic_cast<const FileFormatMinizipException*>(&e);
        // ASSERT stops the test here, because the next line dereferences the pointer.
        ASSERT_NE(minizip, nullptr);
        EXPECT_EQ(minizip->Code(), -103);
    }
}
