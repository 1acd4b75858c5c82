/*
 * Exercises the converter base class: which stream a format number and direction produce, how
 * object and collection calls are forwarded to that stream, and when callbacks run, stop and are
 * released. A probe subclass mocks the element operations and strict mocks replace the streams in
 * most tests, so a call nobody expected is itself a failure. The usual path is a Begin call on the
 * stream, then one callback per item, paired with an element operation for property collections,
 * then End. InSequence makes that order part of what is checked. A false from Begin, a callback or
 * an element operation cuts the path short, and an opened collection is still ended.
 */
#include "converters/Converter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <typeinfo>
#include <vector>

#include "ConverterFixtures.h"
#include "serializer/BinaryVector.h"
#include "serializer/JsonInputStream.h"
#include "serializer/JsonOutputStream.h"
#include "serializer/PayloadStreams.h"
#include "serializer/URLEncoded.h"
#include "support/MockStreams.h"
#include "support/VtableSlot.h"

namespace {

using ::testing::_;
using ::testing::DoAll;
using ::testing::InSequence;
using ::testing::Invoke;
using ::testing::IsNull;
using ::testing::Return;
using ::testing::SetArgReferee;
using ::testing::StrEq;
using ::testing::StrictMock;

// A converter whose element operations are under the test's control; field 2 is "items".
class ProbeConverter : public CConverter {
public:
    using CConverter::CConverter;
    // A constructor taking the base by const reference has the form of a base copy constructor,
    // which the using-declaration above does not inherit, so it has to be spelled out.
    explicit ProbeConverter(const CConverter& parent) : CConverter(parent) {}
    // Index 2 is the only one with a name. Property collection tests use 2 to see "items" at the
    // stream, and 7 to see a null name arrive there.
    const char* GetPropertyName(uint32_t index) override { return index == 2 ? "items" : nullptr; }
    void InitProperties() override {}
    bool ReadProperties(PropertyList&) override { return false; }
    bool WriteProperties(const PropertyList&) override { return false; }
    // Under StrictMock an element call without an expectation fails the test. That is how the
    // tests below prove that an element was neither read nor written.
    MOCK_METHOD(bool, CanWriteElement, (uint32_t, const ElementValue&), (override));
    MOCK_METHOD(void, WriteElement, (uint32_t, const ElementValue&), (override));
    MOCK_METHOD(bool, ReadElement, (uint32_t, ElementValue&), (override));
};

using Probe = StrictMock<test::OnStream<ProbeConverter>>;

// The stream must stay declared before the converter: members are initialised in declaration
// order, and the converter's initialiser reads this pointer. The test keeps its own share so that
// it can set expectations on the object the converter talks to.
struct ReaderFixture : ::testing::Test {
    std::shared_ptr<StrictMock<test::MockInputStream>> in =
        std::make_shared<StrictMock<test::MockInputStream>>();
    Probe converter{std::shared_ptr<CV::IInputStream>(in)};
};

struct WriterFixture : ::testing::Test {
    std::shared_ptr<StrictMock<test::MockOutputStream>> out =
        std::make_shared<StrictMock<test::MockOutputStream>>();
    Probe converter{std::shared_ptr<CV::IOutputStream>(out)};
};

// Pins the number InterfaceSlot reports for each listed function, 1 to 18 without a gap. Callers
// by name would not notice a reordering, but this test does: a new virtual function placed before
// CreateSibling would move that one from 5 to 6 and shift those after it as well.
TEST(ConverterTest, SlotOrderOfIConverterIsPinned) {
    using CV::IConverter;
    EXPECT_EQ(test::InterfaceSlot(&IConverter::GetPropertyName), 1);
    EXPECT_EQ(test::InterfaceSlot(&IConverter::GetInputStream), 2);
    EXPECT_EQ(test::InterfaceSlot(&IConverter::GetOutputStream), 3);
    EXPECT_EQ(test::InterfaceSlot(&IConverter::CreateSubConverter), 4);
    EXPECT_EQ(test::InterfaceSlot(&IConverter::CreateSibling), 5);
    EXPECT_EQ(test::InterfaceSlot(&IConverter::GetProperties), 6);
    EXPECT_EQ(test::InterfaceSlot(&IConverter::InitProperties), 7);
    EXPECT_EQ(test::InterfaceSlot(&IConverter::BeginObject), 8);
    EXPECT_EQ(test::InterfaceSlot(&IConverter::EndObject), 9);
    EXPECT_EQ(test::InterfaceSlot(&IConverter::ReadProperties), 10);
    EXPECT_EQ(test::InterfaceSlot(&IConverter::ReadCollection), 11);
    EXPECT_EQ(test::InterfaceSlot(&IConverter::ReadPropertyCollection), 12);
    EXPECT_EQ(test::InterfaceSlot(&IConverter::WriteProperties), 13);
    EXPECT_EQ(test::InterfaceSlot(&IConverter::WriteCollection), 14);
    EXPECT_EQ(test::InterfaceSlot(&IConverter::WritePropertyCollection), 15);
    EXPECT_EQ(test::InterfaceSlot(&IConverter::CanWriteElement), 16);
    EXPECT_EQ(test::InterfaceSlot(&IConverter::WriteElement), 17);
    EXPECT_EQ(test::InterfaceSlot(&IConverter::ReadElement), 18);
}

// Builds each format once as a reader and once as a writer. Formats 0 and 1 give the same pair of
// stream classes, and the direction that was not asked for has to stay null.
TEST(ConverterTest, FormatSelectsTheStreamOfItsDirectionOnly) {
    struct Case {
        uint32_t format;
        // std::type_info cannot be copied, so the table holds references. The objects that typeid
        // refers to live until the program ends.
        const std::type_info& reader;
        const std::type_info& writer;
    };
    const Case cases[] = {
        {0, typeid(CBinaryVectorInput), typeid(CBinaryVectorOutput)},
        {1, typeid(CBinaryVectorInput), typeid(CBinaryVectorOutput)},
        {2, typeid(CJsonInputStream), typeid(CJsonOutputStream)},
        {3, typeid(CURLEncodedInput), typeid(CURLEncodedOutput)},
        {4, typeid(CPayloadInputStream), typeid(CPayloadOutputStream)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        ProbeConverter reader(c.format, true);
        ASSERT_NE(reader.GetInputStream(), nullptr);
        // Applied to a reference to a polymorphic object, typeid reports the dynamic type, here
        // the concrete stream class. Applied to the pointer, it would report only the pointer's
        // static type.
        const CV::IInputStream& input = *reader.GetInputStream();
        EXPECT_EQ(typeid(input), c.reader);
        EXPECT_EQ(reader.GetOutputStream(), nullptr);

        ProbeConverter writer(c.format, false);
        ASSERT_NE(writer.GetOutputStream(), nullptr);
        const CV::IOutputStream& output = *writer.GetOutputStream();
        EXPECT_EQ(typeid(output), c.writer);
        EXPECT_EQ(writer.GetInputStream(), nullptr);
        EXPECT_TRUE(writer.GetProperties().empty());
    }
}

// Format 7 lies outside the range 0 to 4 used above. Construction still succeeds, but neither
// stream exists, so each operation has to answer false or null before it reaches a callback.
TEST(ConverterTest, UnknownFormatHasNoStreamAndEveryOperationFails) {
    for (bool input : {true, false}) {
        ProbeConverter converter(7, input);
        EXPECT_EQ(converter.GetInputStream(), nullptr);
        EXPECT_EQ(converter.GetOutputStream(), nullptr);
        EXPECT_FALSE(converter.BeginObject("x", 0));
        EXPECT_FALSE(converter.EndObject());
        // The item and element callbacks count their calls and would return true, so a false
        // result can only come from the missing stream, and a counter still at 0 shows that none
        // of them ran.
        int calls = 0;
        auto count = [&](size_t) { ++calls; };
        auto item = [&](size_t) { return ++calls > 0; };
        auto element = [&](size_t, ElementValue&) { return ++calls > 0; };
        EXPECT_FALSE(converter.ReadCollection("x", count, item));
        EXPECT_FALSE(converter.ReadPropertyCollection(2, count, element));
        EXPECT_FALSE(converter.WriteCollection("x", 2, item));
        EXPECT_FALSE(converter.WritePropertyCollection(2, 2, element));
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(converter.CreateSubConverter(0), nullptr);
        EXPECT_EQ(converter.CreateSibling(), nullptr);
    }
}

TEST(ConverterTest, SharingConstructorSharesTheStreamNotTheRecord) {
    auto parent = std::make_unique<ProbeConverter>(0, true);
    // One field in the parent's record makes the later check meaningful: if the record were
    // copied, the child's would not be empty.
    parent->GetProperties().push_back(PropertyValue{true});
    const std::shared_ptr<CV::IInputStream> stream = parent->GetInputStream();
    // The cast selects the constructor that takes the base. Without it, overload resolution would
    // prefer the probe's own copy constructor as the closer match.
    ProbeConverter child(static_cast<const CConverter&>(*parent));
    EXPECT_EQ(child.GetInputStream(), stream);
    EXPECT_EQ(child.GetOutputStream(), nullptr);
    EXPECT_TRUE(child.GetProperties().empty());
    // With the parent gone, the local pointer and the child's share remain, which makes the count
    // of 2 below.
    parent.reset();
    EXPECT_EQ(stream.use_count(), 2);  // the child keeps the stream alive
}

// The two results differ on purpose, false from BeginObject and true from End, so that each is
// seen to come back unchanged. EndObject reaches the stream even after a refused BeginObject, so
// pairing the two is up to the caller.
TEST_F(ReaderFixture, ObjectOperationsGoToTheInputStream) {
    InSequence order;
    EXPECT_CALL(*in, BeginObject(StrEq("obj"), _))
        .WillOnce(Invoke([](const char*, uint32_t& version) {
            EXPECT_EQ(version, 3u);  // the caller's version goes in, the found one stays here
            version = 9;
            return false;
        }));
    EXPECT_CALL(*in, End(0)).WillOnce(Return(true));
    EXPECT_FALSE(converter.BeginObject("obj", 3));
    EXPECT_TRUE(converter.EndObject());
}

TEST_F(WriterFixture, ObjectOperationsGoToTheOutputStream) {
    InSequence order;
    // A null name is handed on as null and not replaced by an empty string. The results are the
    // reverse of the reader's test, true first and then false.
    EXPECT_CALL(*out, BeginObject(IsNull(), 5u)).WillOnce(Return(true));
    EXPECT_CALL(*out, End(0)).WillOnce(Return(false));
    EXPECT_TRUE(converter.BeginObject(nullptr, 5));
    EXPECT_FALSE(converter.EndObject());
}

// Shows how the early stop differs from a full read. In the last case 5 items are announced and
// item 2 fails, so items 0, 1 and 2 are visited, which is 3 calls. End then receives 0 and not 5,
// and the result is false although End itself returned true.
TEST_F(ReaderFixture, ReadCollectionCallsItemsInOrderAndClosesWhatItOpened) {
    struct Case {
        const char* label;
        size_t count;
        int failAt;  // -1: no item fails
        bool endResult;
        // What End must receive: the full count after a complete read, 0 after an early stop.
        size_t expectedEnd;
        int expectedItems;
        bool expected;
    };
    const Case cases[] = {
        {"empty", 0, -1, true, 0, 0, true},
        {"all read, End gets the count", 3, -1, true, 3, 3, true},
        {"End's result is passed on", 3, -1, false, 3, 3, false},
        {"item 2 of 5 fails", 5, 2, true, 0, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        InSequence order;
        // The stream reports the count through its second argument, a reference, which
        // SetArgReferee fills in.
        EXPECT_CALL(*in, BeginCollection(StrEq("list"), _))
            .WillOnce(DoAll(SetArgReferee<1>(c.count), Return(true)));
        EXPECT_CALL(*in, End(c.expectedEnd)).WillOnce(Return(c.endResult));
        std::vector<size_t> counts;
        std::vector<size_t> items;
        const bool result = converter.ReadCollection(
            "list", [&](size_t count) { counts.push_back(count); },
            [&](size_t i) {
                items.push_back(i);
                return static_cast<int>(i) != c.failAt;
            });
        EXPECT_EQ(result, c.expected);
        // The braces make a vector with one element, so the count callback must have run exactly
        // once, even when the count is 0.
        EXPECT_EQ(counts, std::vector<size_t>{c.count});
        ASSERT_EQ(items.size(), static_cast<size_t>(c.expectedItems));
        for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i], i);
        ::testing::Mock::VerifyAndClearExpectations(in.get());
    }
}

// A collection that was not opened must not be closed. No End is expected here, and the strict
// mock would reject one.
TEST_F(ReaderFixture, ReadCollectionThatCannotOpenCallsNothingAndSendsNoEnd) {
    EXPECT_CALL(*in, BeginCollection(StrEq("list"), _)).WillOnce(Return(false));
    // Empty callbacks are never called, so they cannot throw here.
    EXPECT_FALSE(converter.ReadCollection("list", nullptr, nullptr));
}

TEST_F(ReaderFixture, ReadPropertyCollectionHandsEachReadElementToTheStore) {
    InSequence order;
    EXPECT_CALL(*in, BeginCollection(StrEq("items"), _))
        .WillOnce(DoAll(SetArgReferee<1>(size_t{2}), Return(true)));
    // Every pass starts from a fresh element holding false, whatever the last one held.
    auto read = [](uint32_t index, ElementValue& element) {
        EXPECT_EQ(index, 2u);
        EXPECT_EQ(element.index(), 0u);
        EXPECT_FALSE(std::get<bool>(element));
        // The index passed to ReadElement is the field's, not the item's position, so both passes
        // give 40 + 2 = 42.
        element = uint32_t{40} + static_cast<uint32_t>(index);
        return true;
    };
    EXPECT_CALL(converter, ReadElement(2, _)).Times(2).WillRepeatedly(Invoke(read));
    // Property collections end with 0 even after both elements were read, unlike ReadCollection,
    // which passes the count on success.
    EXPECT_CALL(*in, End(0)).WillOnce(Return(true));
    std::vector<uint32_t> stored;
    EXPECT_TRUE(converter.ReadPropertyCollection(
        2, [](size_t count) { EXPECT_EQ(count, 2u); },
        [&](size_t, ElementValue& element) {
            stored.push_back(std::get<uint32_t>(element));
            // Leaves true behind in the element. If the same object served the next pass, the
            // check for false in the read lambda would fail.
            element = true;
            return true;
        }));
    EXPECT_EQ(stored, (std::vector<uint32_t>{42, 42}));
}

// Four elements are announced, but the second pass fails in both variants. If the read fails, the
// store has run once. If the store fails, it has run twice, since it returns true while its
// counter is below 2. Either way End(0) follows and its true does not hide the failure.
TEST_F(ReaderFixture, ReadPropertyCollectionStopsAtAFailedReadOrStore) {
    for (bool readFails : {true, false}) {
        SCOPED_TRACE(readFails ? "read fails" : "store fails");
        InSequence order;
        EXPECT_CALL(*in, BeginCollection(StrEq("items"), _))
            .WillOnce(DoAll(SetArgReferee<1>(size_t{4}), Return(true)));
        EXPECT_CALL(converter, ReadElement(2, _)).WillOnce(Return(true));
        EXPECT_CALL(converter, ReadElement(2, _)).WillOnce(Return(!readFails));
        EXPECT_CALL(*in, End(0)).WillOnce(Return(true));
        int stores = 0;
        EXPECT_FALSE(converter.ReadPropertyCollection(
            2, [](size_t) {},
            [&](size_t, ElementValue&) {
                ++stores;
                return stores < 2;
            }));
        EXPECT_EQ(stores, readFails ? 1 : 2);
        ::testing::Mock::VerifyAndClearExpectations(in.get());
        ::testing::Mock::VerifyAndClearExpectations(&converter);
    }
}

TEST_F(WriterFixture, WriteCollectionClosesWithEndZero) {
    {
        // The sequence lasts as long as this block, so the next block's expectations start an
        // order of their own.
        InSequence order;
        EXPECT_CALL(*out, BeginCollection(StrEq("list"), 3u)).WillOnce(Return(true));
        EXPECT_CALL(*out, End(0)).WillOnce(Return(true));
        std::vector<size_t> items;
        EXPECT_TRUE(converter.WriteCollection("list", 3, [&](size_t i) {
            items.push_back(i);
            return true;
        }));
        EXPECT_EQ(items, (std::vector<size_t>{0, 1, 2}));
    }
    {
        InSequence order;
        // gmock tries newer expectations first, so this one takes the call although the used-up
        // one above has the same arguments.
        EXPECT_CALL(*out, BeginCollection(StrEq("list"), 3u)).WillOnce(Return(true));
        EXPECT_CALL(*out, End(0)).WillOnce(Return(true));
        int items = 0;
        EXPECT_FALSE(converter.WriteCollection("list", 3, [&](size_t i) {
            ++items;
            // Item 0 succeeds and item 1 fails, so two calls are made, item 2 is never asked for,
            // and End still receives 0.
            return i != 1;
        }));
        EXPECT_EQ(items, 2);
    }
    EXPECT_CALL(*out, BeginCollection(StrEq("list"), 3u)).WillOnce(Return(false));
    EXPECT_FALSE(converter.WriteCollection("list", 3, nullptr));
}

// CanWriteElement is asked about the first element only, after it was fetched and before it is
// written. The later ones go straight to WriteElement, which returns nothing, so it has no result
// that could stop the loop.
TEST_F(WriterFixture, WritePropertyCollectionAsksCanWriteElementOnceOnly) {
    InSequence order;
    EXPECT_CALL(*out, BeginCollection(StrEq("items"), 3u)).WillOnce(Return(true));
    EXPECT_CALL(converter, CanWriteElement(2, _)).WillOnce(Return(true));
    EXPECT_CALL(converter, WriteElement(2, ElementValue{uint32_t{10}}));
    EXPECT_CALL(converter, WriteElement(2, ElementValue{uint32_t{11}}));
    EXPECT_CALL(converter, WriteElement(2, ElementValue{uint32_t{12}}));
    EXPECT_CALL(*out, End(0)).WillOnce(Return(true));
    std::vector<size_t> seenBefore;  // the one element object still holds the previous value
    EXPECT_TRUE(converter.WritePropertyCollection(2, 3, [&](size_t i, ElementValue& element) {
        // Alternative 6 is uint32_t, which the std::get relies on. The first call finds another
        // alternative and records 0, and later calls find 10 and 11 from the pass before. A fetch
        // callback that returns true without assigning would therefore have the previous value
        // written again.
        seenBefore.push_back(element.index() == 6 ? std::get<uint32_t>(element) : 0);
        element = static_cast<uint32_t>(10 + i);
        return true;
    }));
    EXPECT_EQ(seenBefore, (std::vector<size_t>{0, 10, 11}));
}

// The check needs a value, so one fetch happens before the refusal. The collection was already
// opened for 3 elements, so it still has to be ended.
TEST_F(WriterFixture, WritePropertyCollectionRefusedFirstElementWritesNothing) {
    InSequence order;
    EXPECT_CALL(*out, BeginCollection(StrEq("items"), 3u)).WillOnce(Return(true));
    EXPECT_CALL(converter, CanWriteElement(2, _)).WillOnce(Return(false));
    EXPECT_CALL(*out, End(0)).WillOnce(Return(true));
    int fetches = 0;
    EXPECT_FALSE(converter.WritePropertyCollection(
        2, 3, [&](size_t, ElementValue&) { return ++fetches > 0; }));
    EXPECT_EQ(fetches, 1);
}

TEST_F(WriterFixture, WritePropertyCollectionEdges) {
    {
        SCOPED_TRACE("count 0 fetches nothing");
        InSequence order;
        EXPECT_CALL(*out, BeginCollection(StrEq("items"), 0u)).WillOnce(Return(true));
        EXPECT_CALL(*out, End(0)).WillOnce(Return(false));
        // With a count of 0 the null callback is never invoked and CanWriteElement is not asked,
        // so the result is simply what End returned.
        EXPECT_FALSE(converter.WritePropertyCollection(2, 0, nullptr));
    }
    {
        SCOPED_TRACE("a failing later fetch closes the collection");
        InSequence order;
        EXPECT_CALL(*out, BeginCollection(StrEq("items"), 3u)).WillOnce(Return(true));
        EXPECT_CALL(converter, CanWriteElement(2, _)).WillOnce(Return(true));
        EXPECT_CALL(converter, WriteElement(2, _));
        EXPECT_CALL(*out, End(0)).WillOnce(Return(true));
        // Element 0 is fetched, checked and written. The fetch of element 1 returns false, so the
        // loop stops there and element 2 is not requested.
        EXPECT_FALSE(converter.WritePropertyCollection(
            2, 3, [](size_t i, ElementValue&) { return i == 0; }));
    }
    {
        SCOPED_TRACE("a collection that does not open gets no End");
        EXPECT_CALL(*out, BeginCollection(IsNull(), 2u)).WillOnce(Return(false));
        EXPECT_FALSE(converter.WritePropertyCollection(7, 2, nullptr));
    }
}

// The comma operator reads the count before the caller's full-expression ends, which is when
// by-value arguments would otherwise die on this ABI.
TEST_F(ReaderFixture, ReadingCallbacksAreReleasedBeforeTheOperationReturns) {
    // Each lambda below holds a copy of this pointer, so a count back at 1 means that all the
    // callbacks have been destroyed.
    auto token = std::make_shared<int>(0);
    EXPECT_CALL(*in, BeginCollection(_, _))
        .WillRepeatedly(DoAll(SetArgReferee<1>(size_t{1}), Return(true)));
    EXPECT_CALL(*in, End(_)).WillRepeatedly(Return(true));
    EXPECT_CALL(converter, ReadElement(_, _)).WillRepeatedly(Return(true));
    EXPECT_EQ((converter.ReadCollection(
                   "a", [token](size_t) {}, [token](size_t) { return true; }),
               token.use_count()),
              1);
    EXPECT_EQ((converter.ReadPropertyCollection(
                   2, [token](size_t) {}, [token](size_t, ElementValue&) { return true; }),
               token.use_count()),
              1);
}

TEST_F(WriterFixture, WritingCallbacksAreReleasedBeforeTheOperationReturns) {
    auto token = std::make_shared<int>(0);
    EXPECT_CALL(*out, BeginCollection(_, _)).WillRepeatedly(Return(true));
    EXPECT_CALL(*out, End(_)).WillRepeatedly(Return(true));
    EXPECT_CALL(converter, CanWriteElement(_, _)).WillRepeatedly(Return(true));
    // WriteElement returns void and needs no action, but the strict mock still wants an
    // expectation before it accepts the call.
    EXPECT_CALL(converter, WriteElement(_, _)).Times(::testing::AnyNumber());
    EXPECT_EQ(
        (converter.WriteCollection("a", 1, [token](size_t) { return true; }), token.use_count()),
        1);
    EXPECT_EQ(
        (converter.WritePropertyCollection(2, 1, [token](size_t, ElementValue&) { return true; }),
         token.use_count()),
        1);
    // Also when a callback throws on its way out.
    EXPECT_THROW(converter.WriteCollection(
                     "a", 1, [token](size_t) -> bool { throw std::runtime_error("x"); }),
                 std::runtime_error);
    // Stack unwinding has to release the callback too, so the token is back to its single owner.
    EXPECT_EQ(token.use_count(), 1);
}

// Passing an empty callback is not an error in itself: the exception comes when it is invoked. The
// count of 1 matters, because with 0 an empty item callback would never be reached.
TEST_F(ReaderFixture, EmptyCallbacksThrowBadFunctionCallWhenTheirTurnComes) {
    EXPECT_CALL(*in, BeginCollection(_, _))
        .WillRepeatedly(DoAll(SetArgReferee<1>(size_t{1}), Return(true)));
    EXPECT_CALL(*in, End(_)).WillRepeatedly(Return(true));
    EXPECT_CALL(converter, ReadElement(_, _)).WillRepeatedly(Return(true));
    EXPECT_THROW(converter.ReadCollection("a", nullptr, [](size_t) { return true; }),
                 std::bad_function_call);
    EXPECT_THROW(converter.ReadCollection(
                     "a", [](size_t) {}, nullptr),
                 std::bad_function_call);
    EXPECT_THROW(converter.ReadPropertyCollection(
                     2, [](size_t) {}, nullptr),
                 std::bad_function_call);
}

}  // namespace
