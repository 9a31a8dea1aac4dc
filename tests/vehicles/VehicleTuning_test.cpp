// The vehicle tuning document: every element and attribute the writer names has the id
// the reader matches; a document written from its readable source fills wheeled and
// tracked behaviour records field by field, in document order; lists, wheels, items
// and links beyond their capacities are refused with a message naming the document;
// the factory keeps at most 2 wheeled and 4 tracked records; a document that broke
// off inside a record leaves the next one unharmed.

#include <gtest/gtest.h>

#include <string>

#include "core/CRC32.h"
#include "core/Services.h"
#include "core/VOP.h"
#include "core/XmlReader.h"
#include "tools/writers/VehicleTuningWriter.h"
#include "vehicles/FindById.h"
#include "vehicles/VehicleFactory.h"
#include "vehicles/VehicleTuningFields.h"
#include "vehicles/XmlVehicleHandler.h"

namespace vehicle_tuning_test {
namespace {

namespace F = VehicleTuningField;
using kestrel::core::g_services;

// Hashes names given as values (records, parts, joints) for comparison with the ids stored in the
// records. Element and attribute names are hashed with CalcIString in the first test instead, so
// this helper does not stand in for that one.
uint32_t Crc(const char* text) { return ZQ::CRC32::CalcString(text); }

// Each test runs against process-wide state: the installed XML handler, the handler's parse state
// and the factory's record lists. SetUp and TearDown both clear them, so a test neither sees an
// earlier test's records nor leaves its own behind.
class VehicleTuning : public ::testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    // Taken before Install so that TearDown can put back the handler that was there before the
    // test.
    saved_ = g_services.xmlVehicleHandler;
    Xml::VehicleHandler::Install();
    Xml::VehicleHandler::Reset();
    // The factory holds only 2 wheeled and 4 tracked records, so leftovers would use up room and
    // shift the indices the tests read.
    VehicleFactory::ForgetBehaviours();
  }
  void TearDown() override {
    VehicleFactory::ForgetBehaviours();
    // A test may end with the handler still inside a record, as the broken document leaves it, so
    // the parse state is cleared here as well.
    Xml::VehicleHandler::Reset();
    g_services.xmlVehicleHandler = saved_;
  }
  // Writes the source and parses the document; what the parse printed.
  static std::string Load(const std::string& source) {
    std::string document;
    std::string error;
    // A failed write is reported with the writer's own message but does not stop the test; the
    // parse still runs on whatever the document holds. Records are added to those already in the
    // factory, so a test that loads several times has to empty it in between.
    EXPECT_TRUE(kestrel::tools::WriteVehicleTuningDocument(source, document, error)) << error;
    return Parse(document);
  }
  // Parses text directly, for documents the writer would not produce. Pass expectParsed as false
  // when the reader is meant to report failure.
  static std::string Parse(const std::string& document, bool expectParsed = true) {
    // The reader's complaints go to stdout, so the capture wraps just the parse. The name
    // "tuning.xml" passed to the reader is what the tests look for at the start of those messages.
    testing::internal::CaptureStdout();
    const bool parsed = Xml::BufferReader(document.data(), static_cast<uint32_t>(document.size()),
                                          Xml::kParseModeFinal, "tuning.xml");
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(parsed, expectParsed) << said;
    return said;
  }
  static std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
  }

  Xml::RootHandler saved_;
};

// The writer spells names while the reader compares ids, so the two only meet if each id is the
// hash of its name. A mismatch would make the reader miss an element that the writer produced.
TEST_F(VehicleTuning, EveryWrittenNameHasTheIdTheReaderMatches) {
  auto check = [](const char* name, uint32_t id) { EXPECT_EQ(ZQ::CRC32::CalcIString(name), id) << name; };
  check(F::kRootName, F::kRootElement);
  check(F::kWheeledName, F::kWheeledElement);
  check(F::kTreadedName, F::kTreadedElement);
  check(F::kWheelListName, F::kWheelListElement);
  check(F::kWheelName, F::kWheelElement);
  check(F::kTreadItemName, F::kTreadItemElement);
  check(F::kTreadLinkName, F::kTreadLinkElement);
  check(F::kNameAttributeName, F::kNameAttribute);
  check(F::kValueAttributeName, F::kValueAttribute);
  check(F::kRatioAttributeName, F::kRatioAttribute);
  check(F::kVectorAttributeNames[0], F::kXAttribute);
  check(F::kVectorAttributeNames[1], F::kYAttribute);
  check(F::kVectorAttributeNames[2], F::kZAttribute);
  // Walking the tables themselves means a field added to either one is checked here without
  // touching this test.
  for (const F::Element& element : F::kWheeledElements) check(element.name, element.id);
  for (const F::Element& element : F::kTreadedElements) check(element.name, element.id);
}

TEST_F(VehicleTuning, AWheeledRecordIsFilledFieldByField) {
  // The second Jeep repeats the name on purpose, and the second wheel gives nothing but a radius:
  // together they show what happens to duplicate ids and to fields left out.
  Load(R"(
wheeled Jeep
  chassisMass 1200
  maxSpeed 22
  minRPM 1000
  numSkidPoints 3
  autoReverse 1
  extraGravity 0 0 -5
  gear 2.0
  gear 1.5
  intactPart Body
  aiRange6 80
  wheel
    radius 0.4
    doesSteer 1
    hardpoint -0.8 1.3 0.2
    jointId JO_WHEEL_FL
  end
  wheel
    radius 0.5
  end
end
wheeled Jeep
  maxSpeed 9
end
)");
  // Both records are kept although they share a name; the check also guards the index 1 used at
  // the end.
  ASSERT_EQ(VehicleFactory::GetWheeledBehaviours().size(), 2u);
  const SWheeledVehicleBehaviour* jeep = FindById(VehicleFactory::GetWheeledBehaviours(),
                                                  &SWheeledVehicleBehaviour::id, Crc("Jeep"));
  ASSERT_NE(jeep, nullptr);
  EXPECT_FLOAT_EQ(jeep->maxSpeed, 22.0f);  // the first record of the name
  EXPECT_FLOAT_EQ(jeep->chassisMass, 1200.0f);
  EXPECT_FLOAT_EQ(jeep->minRPM, 1000.0f);
  EXPECT_EQ(jeep->numSkidPoints, 3);
  EXPECT_TRUE(jeep->autoReverse);
  EXPECT_FLOAT_EQ(jeep->extraGravity[2], -5.0f);
  // Repeated gear lines append in document order, so the first line is index 0. The count is
  // asserted before the entries are read.
  ASSERT_EQ(jeep->gearCount, 2);
  EXPECT_FLOAT_EQ(jeep->gearsRatio[0], 2.0f);
  EXPECT_FLOAT_EQ(jeep->gearsRatio[1], 1.5f);
  ASSERT_EQ(jeep->intactPartCount, 1);
  EXPECT_EQ(jeep->intactParts[0], Crc("Body"));
  // The field names count from 1 and the array from 0: aiRange6 lands in index 5.
  EXPECT_FLOAT_EQ(jeep->aiRanges[5], 80.0f);
  ASSERT_EQ(jeep->wheelCount, 2);
  EXPECT_FLOAT_EQ(jeep->wheels[0].radius, 0.4f);
  EXPECT_TRUE(jeep->wheels[0].doesSteer);
  EXPECT_FLOAT_EQ(jeep->wheels[0].hardpoint[0], -0.8f);
  EXPECT_FLOAT_EQ(jeep->wheels[0].hardpoint[2], 0.2f);
  EXPECT_EQ(jeep->wheels[0].jointId, Crc("JO_WHEEL_FL"));
  EXPECT_FLOAT_EQ(jeep->wheels[1].radius, 0.5f);
  // The first wheel set doesSteer to 1; the second must start from defaults and not inherit it.
  EXPECT_FALSE(jeep->wheels[1].doesSteer);
  // The repeated name made a record of its own: its 9 neither overwrote the first record's 22 nor
  // was lost.
  EXPECT_FLOAT_EQ(VehicleFactory::GetWheeledBehaviours()[1].maxSpeed, 9.0f);
}

TEST_F(VehicleTuning, ATrackedRecordKeepsItsItemsLinksSidesAndNames) {
  Load(R"(
treaded Panzer
  maxHitDamage 200
  turretAzimuthLimited 1
  aiRange7 120
  wreckPart Wreck
  suspensionJoint JO_A
  leftTreadAdjustVector ABCDEFGHIJKLMNOPQRSTUVWXYZ
  rightTreadAdjustVector TreadRight
  item
    joint JO_L1
    radius 0.35
    side RIGHT
    link
      linkJoint JO_S1
      linkValue 0.5
    end
  end
  item
    side sideways
  end
end
)");
  const STreadedVehicleBehaviour* panzer = FindById(VehicleFactory::GetTreadedBehaviours(),
                                                    &STreadedVehicleBehaviour::id, Crc("Panzer"));
  ASSERT_NE(panzer, nullptr);
  EXPECT_FLOAT_EQ(panzer->maxHitDamage, 200.0f);
  EXPECT_TRUE(panzer->turretAzimuthLimited);
  EXPECT_FLOAT_EQ(panzer->aiRanges[6], 120.0f);
  EXPECT_FLOAT_EQ(panzer->chassisMass, STreadedVehicleBehaviour::kNoChassisMass);  // not given
  EXPECT_EQ(panzer->wreckParts[0], Crc("Wreck"));
  EXPECT_EQ(panzer->suspensionJoints[0], Crc("JO_A"));
  // The source gives 26 letters; the last three, XYZ, are cut off and the text stays terminated.
  EXPECT_STREQ(panzer->leftTreadAdjustVector, "ABCDEFGHIJKLMNOPQRSTUVW");  // 23 characters kept
  EXPECT_STREQ(panzer->rightTreadAdjustVector, "TreadRight");
  ASSERT_EQ(panzer->treadItemCount, 2);
  EXPECT_EQ(panzer->treadItems[0].jointId, Crc("JO_L1"));
  EXPECT_FLOAT_EQ(panzer->treadItems[0].radius, 0.35f);
  EXPECT_EQ(panzer->treadItems[0].side, STreadItem::kSideRight);
  // The link's own "end" closes just the link, so it is counted on the item around it and the
  // item's "end" still follows.
  ASSERT_EQ(panzer->treadItems[0].linkCount, 1);
  EXPECT_EQ(panzer->treadItems[0].links[0].jointId, Crc("JO_S1"));
  EXPECT_FLOAT_EQ(panzer->treadItems[0].links[0].value, 0.5f);
  EXPECT_EQ(panzer->treadItems[1].side, STreadItem::kSideLeft);  // unchanged by another word
}

// Each capacity: one entry more than it holds is refused with a message naming the
// document; the kept ones are whole.
TEST_F(VehicleTuning, EntriesPastTheCapacitiesAreRefusedWithAMessage) {
  // The count is a function pointer rather than a value because the record it reads does not exist
  // until the case has been loaded.
  struct Case {
    const char* kind;
    std::string body;
    const char* said;
    int32_t (*count)();
    int32_t expected;
  };
  // Each body holds one entry too many, such as 7 wheels for 6 places or 33 parts for 32. The link
  // limit applies within a single item, so its three links share one.
  const Case cases[] = {
      {"wheeled", Repeat("wheel\nradius 0.4\nend\n", 7), "more than 6 wheels",
       [] { return VehicleFactory::GetWheeledBehaviours()[0].wheelCount; }, 6},
      {"wheeled", Repeat("gear 1.5\n", 5), "more than 4 gear",
       [] { return VehicleFactory::GetWheeledBehaviours()[0].gearCount; }, 4},
      {"wheeled", Repeat("intactPart P\n", 33), "more than 32 intactPart",
       [] { return VehicleFactory::GetWheeledBehaviours()[0].intactPartCount; }, 32},
      {"treaded", Repeat("wreckPart P\n", 33), "more than 32 wreckPart",
       [] { return VehicleFactory::GetTreadedBehaviours()[0].wreckPartCount; }, 32},
      {"treaded", Repeat("suspensionJoint J\n", 7), "more than 6 suspensionJoint",
       [] { return VehicleFactory::GetTreadedBehaviours()[0].suspensionJointCount; }, 6},
      {"treaded", Repeat("item\nradius 0.3\nend\n", 25), "more than 24 tread items",
       [] { return VehicleFactory::GetTreadedBehaviours()[0].treadItemCount; }, 24},
      {"treaded", "item\n" + Repeat("link\nlinkValue 1\nend\n", 3) + "end\n", "more than 2 links",
       [] { return VehicleFactory::GetTreadedBehaviours()[0].treadItems[0].linkCount; }, 2},
  };
  for (const Case& c : cases) {
    const std::string said = Load(std::string(c.kind) + " Full\n" + c.body + "end\n");
    EXPECT_NE(said.find("tuning.xml: vehicle Full has " + std::string(c.said)), std::string::npos) << said;
    EXPECT_EQ(c.count(), c.expected) << c.said;
    // Without this, index 0 would stay the first case's record: the gear case would read a vehicle
    // with six wheels and no gear lines. The third wheeled record would also exceed the factory's
    // two.
    VehicleFactory::ForgetBehaviours();
  }
}

// The writer itself refuses nan and inf, so a good document is written first and its values are
// then damaged in the text.
TEST_F(VehicleTuning, RealsThatAreNotFiniteOrOutOfRangeAreRefusedByFieldAndLine) {
  std::string document;
  std::string error;
  // The numbers 111 to 666 are markers, each used once, so that a search finds exactly the field
  // to damage. The gear of 2.0 is left alone to show that its neighbour's refusal does not affect
  // it.
  ASSERT_TRUE(kestrel::tools::WriteVehicleTuningDocument(R"(
wheeled Jeep
  chassisMass 111
  maxSpeed 222
  minRPM 333
  extraGravity 0 0 444
  gear 2.0
  gear 555
  wheel
    radius 666
  end
end
)",
                                                         document, error))
      << error;
  const struct {
    const char* written;
    const char* damaged;
    const char* field;
  } damage[] = {{"111", "nan", "chassisMass"}, {"222", "inf", "maxSpeed"},       {"333", "1e30", "minRPM"},
                {"444", "-nan", "extraGravity"}, {"555", "1e7", "gear"}, {"666", "-1e30", "radius"}};
  for (const auto& d : damage) {
    // Searching with the quotes matches a whole attribute value, not digits inside a longer one.
    const std::string quoted = "\"" + std::string(d.written) + "\"";
    const size_t at = document.find(quoted);
    ASSERT_NE(at, std::string::npos) << d.written << " in " << document;
    document.replace(at, quoted.size(), "\"" + std::string(d.damaged) + "\"");
  }
  // The parse is still expected to succeed: a refused number costs its own field, not the
  // document.
  const std::string said = Parse(document);
  for (const auto& d : damage) {
    EXPECT_NE(said.find("tuning.xml: vehicle Jeep, line "), std::string::npos) << said;
    EXPECT_NE(said.find(std::string(d.field) + " holds \"" + d.damaged + "\", not a number from -1e+06 to 1e+06; refused"),
              std::string::npos)
        << d.field << ": " << said;
  }
  ASSERT_EQ(VehicleFactory::GetWheeledBehaviours().size(), 1u);
  const SWheeledVehicleBehaviour& jeep = VehicleFactory::GetWheeledBehaviours()[0];
  // A default record supplies the expected values, compared exactly because a refused field must
  // not have been written at all.
  const SWheeledVehicleBehaviour fresh{};
  EXPECT_EQ(jeep.chassisMass, fresh.chassisMass);
  EXPECT_EQ(jeep.maxSpeed, fresh.maxSpeed);
  EXPECT_EQ(jeep.minRPM, fresh.minRPM);
  EXPECT_EQ(jeep.extraGravity[2], fresh.extraGravity[2]);
  ASSERT_EQ(jeep.gearCount, 1);  // the refused ratio is not appended
  EXPECT_FLOAT_EQ(jeep.gearsRatio[0], 2.0f);
  // The wheel itself stays in the list; only its radius keeps the default.
  ASSERT_EQ(jeep.wheelCount, 1);
  EXPECT_EQ(jeep.wheels[0].radius, fresh.wheels[0].radius);
}

TEST_F(VehicleTuning, TheFactoryKeepsTwoWheeledAndFourTrackedRecords) {
  // One record over each limit. The names repeat, so the limits count records and not distinct
  // names.
  const std::string said = Load(Repeat("wheeled W\nend\n", 3) + Repeat("treaded T\nend\n", 5));
  EXPECT_EQ(VehicleFactory::GetWheeledBehaviours().size(), 2u);
  EXPECT_EQ(VehicleFactory::GetTreadedBehaviours().size(), 4u);
  EXPECT_NE(said.find("more than 2 wheeled vehicle records"), std::string::npos) << said;
  EXPECT_NE(said.find("more than 4 tracked vehicle records"), std::string::npos) << said;
}

// The level's end keeps the behaviours: the next level does not read the document again.
TEST_F(VehicleTuning, TheBehavioursOutliveTheLevelsEnd) {
  Load("wheeled W\nend\ntreaded T\nend\n");
  // Shutdown must leave the lists as they are; emptying them is the job of ForgetBehaviours, which
  // the fixture calls.
  VehicleFactory::Shutdown();
  EXPECT_EQ(VehicleFactory::GetWheeledBehaviours().size(), 1u);
  EXPECT_EQ(VehicleFactory::GetTreadedBehaviours().size(), 1u);
}

TEST_F(VehicleTuning, UnknownAndUnnamedElementsAreHandledAsTheirPlaceSays) {
  // Written by hand because the writer refuses unknown fields. TORQUE follows BOGUS so that the
  // 300 checked below proves an unknown element does not end the record or swallow what comes
  // after it.
  const std::string said = Parse(
      "<VEHICLE><WHEELEDVEHICLE><BOGUS VALUE=\"1\"/><TORQUE VALUE=\"300\"/></WHEELEDVEHICLE>"
      "<TREADEDVEHICLE NAME=\"T\"><BOGUS/></TREADEDVEHICLE><CAR/></VEHICLE>");
  EXPECT_NE(said.find("unknown wheeled vehicle element"), std::string::npos) << said;
  EXPECT_NE(said.find("unknown vehicle element"), std::string::npos) << said;
  const SWheeledVehicleBehaviour* unnamed = FindById(VehicleFactory::GetWheeledBehaviours(),
                                                     &SWheeledVehicleBehaviour::id, 0);
  ASSERT_NE(unnamed, nullptr);  // a record without a name has id 0
  EXPECT_FLOAT_EQ(unnamed->torque, 300.0f);
  EXPECT_NE(FindById(VehicleFactory::GetTreadedBehaviours(), &STreadedVehicleBehaviour::id, Crc("T")), nullptr);
}

TEST_F(VehicleTuning, ADocumentBrokenInsideARecordLeavesTheNextWhole) {
  // The text stops with the record still open, so the parse fails and the handler is left inside a
  // wheeled record.
  Parse("<VEHICLE><WHEELEDVEHICLE NAME=\"Half\"><TORQUE VALUE=\"1\"/>", false);
  EXPECT_EQ(Xml::VehicleHandler::GetCurrentStruct(), Xml::VehicleHandler::kWheeled);
  // No Reset is called between the two parses: the new document has to clear the stale state by
  // itself.
  Parse("<VEHICLE><TREADEDVEHICLE NAME=\"T\"></TREADEDVEHICLE></VEHICLE>");
  // The half-read record is dropped, not handed to the factory late when the next document
  // arrives.
  EXPECT_EQ(VehicleFactory::GetWheeledBehaviours().size(), 0u);
  EXPECT_NE(FindById(VehicleFactory::GetTreadedBehaviours(), &STreadedVehicleBehaviour::id, Crc("T")), nullptr);
  EXPECT_EQ(Xml::VehicleHandler::GetCurrentStruct(), Xml::VehicleHandler::kOutside);
}

TEST_F(VehicleTuning, TheWriterRefusesWhatTheDocumentCannotSay) {
  struct Case {
    const char* source;
    const char* said;
  };
  const Case cases[] = {
      {"maxSpeed 3\n", "outside a record"},
      {"wheeled J\nturbo 3\nend\n", "\"turbo\" is no field here"},
      {"wheeled J\nmaxSpeed fast\nend\n", "is no number"},
      {"wheeled J\nmaxSpeed nan\nend\n", "line 2: maxSpeed: nan is no number"},
      {"wheeled J\nextraGravity 0 inf 0\nend\n", "inf is no number"},
      {"wheeled J\nnumSkidPoints 4294967296\nend\n", "is no whole number"},
      {"wheeled J\nextraGravity 0 0\nend\n", "needs 3 value(s)"},
      {"treaded T\nwheel\nend\nend\n", "a wheel belongs in a wheeled record"},
      {"wheeled J\nmaxTrackSpeed 1\nend\n", "no field here"},
      {"wheeled J\n", "\"end\" is missing"},
  };
  for (const Case& c : cases) {
    // Fresh strings for each case, so an earlier message cannot satisfy a later search.
    std::string document;
    std::string error;
    EXPECT_FALSE(kestrel::tools::WriteVehicleTuningDocument(c.source, document, error)) << c.source;
    EXPECT_NE(error.find(c.said), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace vehicle_tuning_test
