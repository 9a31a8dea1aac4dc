/*
 * Describes the vehicle tuning document as constant data, so that one description serves both
 * reading and writing. An element's id is looked up with Find in the table of the record being
 * handled; the row found tells how to interpret the value, which struct receives it and at what
 * byte offset. The structural ids stand apart from the tables because they mark records, lists and
 * entries and have no row. Ids repeat between the two tables, so the record's kind has to be known
 * before a lookup. A new field needs a member in the behaviour struct and a row in that struct's
 * table.
 */
#pragma once
// The elements of the vehicle tuning document, shared by its reader
// (vehicles/XmlVehicleHandler.h) and its writer in tools/: for each element the id the
// reader matches (the CRC-32 of the upper-cased element name), the name the writer
// gives it, the field name the readable source uses, how its value is read and where
// it is kept in the behaviour records (vehicles/SWheeledVehicleBehaviour.h,
// vehicles/STreadedVehicleBehaviour.h). The document knows its elements only by id;
// where no plain name has the id, the written name is the field's name followed by
// letters chosen so that the name has it. Header only.

#include <cstddef>
#include <cstdint>

#include "core/NameCrc.h"
#include "vehicles/STreadedVehicleBehaviour.h"
#include "vehicles/SWheeledVehicleBehaviour.h"

namespace VehicleTuningField {

// The document's structure.
constexpr uint32_t kRootElement = NameCrcIgnoringCase("VEHICLE");
// The literal and kWheeledName below describe the same element: the name is what gets written, its
// CRC-32 is what gets matched. Change one without the other and a written document no longer
// matches on reading. The same holds for each id and name pair that follows.
constexpr uint32_t kWheeledElement = 0x7FD18782;   // WHEELEDVEHICLE
// Fields of this element are looked up in kTreadedElements, those of the wheeled one in
// kWheeledElements.
constexpr uint32_t kTreadedElement = 0x2EE651D3;   // TREADEDVEHICLE
constexpr uint32_t kWheelListElement = 0x02A9B808;
constexpr uint32_t kWheelElement = 0x96846DC4;     // WHEEL
// Marks a tread item, whose own fields are the kItem rows of kTreadedElements: a joint, a radius
// and a side.
constexpr uint32_t kTreadItemElement = 0x48BF4753;
// Marks a link inside a tread item. Its fields are the kLink rows, a joint and a value, which have
// ids of their own, so a link's joint can't be taken for the item's.
constexpr uint32_t kTreadLinkElement = 0x14010960;
// The only name of this group whose id is computed, by kRootElement above; it has to stay the same
// text as there, apart from case.
constexpr const char* kRootName = "VEHICLE";
constexpr const char* kWheeledName = "WHEELEDVEHICLE";
constexpr const char* kTreadedName = "TREADEDVEHICLE";
// The letters after the underscore belong to the name and are hashed with it. Altering even one of
// them gives another CRC-32, and the element would no longer match kWheelListElement.
constexpr const char* kWheelListName = "WHEELLIST_QPQPSRQVVPP";
constexpr const char* kWheelName = "WHEEL";
constexpr const char* kTreadItemName = "TREADITEM_SQPUTUUSPVRP";
constexpr const char* kTreadLinkName = "TREADLINK_RSRWQUSSSPRP";

// Attributes.
constexpr uint32_t kNameAttribute = 0x68B693B2;   // NAME: the record's name
// Attribute names are matched by id like element names, so this literal has to be the CRC-32 of
// the upper-case text in kValueAttributeName.
constexpr uint32_t kValueAttribute = 0xEA239A84;  // VALUE
constexpr uint32_t kXAttribute = 0xB7B2364B;      // X
constexpr uint32_t kYAttribute = 0xC0B506DD;      // Y
constexpr uint32_t kZAttribute = 0x59BC5767;      // Z
// A gear's number sits under this attribute and not under VALUE, so the kGearList kind differs
// from kFloat in where the number is found as well as in being appended.
constexpr uint32_t kRatioAttribute = 0x0B347ACF;  // RATIO: a gear's ratio
constexpr const char* kNameAttributeName = "NAME";
constexpr const char* kValueAttributeName = "VALUE";
// Index 0, 1 and 2 are X, Y and Z, the order in which VehicleSetup takes the components from a
// record's vector, so one index serves both.
constexpr const char* kVectorAttributeNames[3] = {"X", "Y", "Z"};
constexpr const char* kRatioAttributeName = "RATIO";

// How an element's value is read: a float; an integer; a bool (an integer not 0); the
// case-sensitive CRC-32 of the text; three floats (X, Y, Z); a list entry (a gear's
// ratio, or a CRC) appended to its list; a text of at most 23 characters; a tread
// side ("left" or "right", without regard to case).
enum class Kind : uint8_t { kFloat, kInt, kBool, kCrc, kVector, kGearList, kCrcList, kName, kSide };

// Every real of the document (values, vector components, gear ratios) is a finite
// number within this magnitude; a value outside is refused and its place keeps what
// it held.
constexpr float kLargestReal = 1e6f;

// What the element fills: the record, the record's current wheel, tread item or link.
enum class Target : uint8_t { kRecord, kWheel, kItem, kLink };

// One row of a table: a key, a way to read and a place to store. The place is the start of the
// struct that target selects plus offset; for a wheel's radius that is the address of the current
// SWheeledVehicleWheel plus offsetof(SWheeledVehicleWheel, radius). The row doesn't say whether
// kRecord means the wheeled or the tracked record; that follows from the table it came from, so a
// row must not be applied to the other kind's record.
struct Element {
  // Unique within a table but not across the two: 0x5A96B6D2 is chassisMass in both, with each
  // row's offset taken from its own struct.
  uint32_t id;
  const char* name;   // as the writer writes it
  // A label for people, not a key, and Find ignores it. It can differ from the member, as aiRange1
  // does from aiRanges[0] or linkValue from value.
  const char* field;  // as the readable source names it
  // The row holds no type for the member, only a byte offset, so this has to be chosen to suit it:
  // kInt for axle, kVector for hardpoint.
  Kind kind;
  // For kWheel, kItem and kLink there must be a current wheel, item or link first; the offset
  // counts from that entry, not from the record.
  Target target;
  // In bytes, so it is added to a byte pointer. In a list, later entries lie whole entry sizes
  // further on: the third gear is two sizes past the start of gearsRatio.
  size_t offset;        // of the value (list: of its first entry) in the target's struct
  // Counts from the start of the record. A plain value leaves it 0, which there means no count and
  // not the member at the record's start.
  size_t countOffset;   // lists: of the count in the record
  // Comes from the record's own limits, such as W::kMaxGears or T::kMaxSuspensionJoints, so an
  // append has to compare the count with it before storing. Plain values have 0.
  int32_t capacity;     // lists: the most entries kept
};

// Builds a row for a single value. Kind:: and Target:: are supplied here, so a table line names
// just kFloat or kWheel; the last two zeros are countOffset and capacity. The first argument is
// the struct that holds the member and has to agree with the target: W or T for kRecord, WW for
// kWheel, TI for kItem, TL for kLink. The compiler checks that the member exists in that struct,
// but not that the struct goes with the target or that the kind suits the member.
#define KESTREL_TUNING_VALUE(T, target, id, name, field, kind, member) \
  Element { id, name, field, Kind::kind, Target::target, offsetof(T, member), 0, 0 }
// Builds a row for a list. The target is fixed to kRecord because the first entry and the count
// are both members of the record, and a row has room for one target only. For gears, member is
// gearsRatio, count is gearCount and capacity is W::kMaxGears; all three have to come from the
// same list, or an append could run past the array.
#define KESTREL_TUNING_LIST(T, id, name, field, kind, member, count, capacity) \
  Element { id, name, field, Kind::kind, Target::kRecord, offsetof(T, member), offsetof(T, count), capacity }

using W = SWheeledVehicleBehaviour;
using WW = SWheeledVehicleWheel;
using T = STreadedVehicleBehaviour;
using TI = STreadItem;
using TL = STreadItemLink;

// Rows for a wheeled record and its wheels, in one table because a lookup takes only an id. Rows
// with kRecord fill SWheeledVehicleBehaviour, those with kWheel fill SWheeledVehicleWheel. Numbers
// in names start at 1 while the array starts at 0, so aiRange1 goes to aiRanges[0] and aiRange6 to
// aiRanges[5]. Gears and parts are appended as they come, so the order of gears in the document is
// their order in gearsRatio. Fields such as torque or hardpoint travel on to the physics kit
// through VehicleSetup; a new physics field needs a line there too.
inline constexpr Element kWheeledElements[] = {
    KESTREL_TUNING_VALUE(W, kRecord, 0x5A96B6D2, "CHASSISMASS_WTVVRTPVVURP", "chassisMass", kFloat, chassisMass),
    KESTREL_TUNING_VALUE(W, kRecord, 0xA5843D2F, "MAXSTEERINGANGLE", "maxSteeringAngle", kFloat, maxSteeringAngle),
    KESTREL_TUNING_VALUE(W, kRecord, 0x1F5F76F6, "MAXSPEEDFULLSTEERINGANGLE", "maxSpeedFullSteeringAngle", kFloat,
                         maxSpeedFullSteeringAngle),
    KESTREL_TUNING_VALUE(W, kRecord, 0x0D4222C0, "COAXAZIMUTHLIMIT_TPVWSUVQWVP", "coaxAzimuthLimit", kFloat,
                         coaxAzimuthLimit),
    KESTREL_TUNING_VALUE(W, kRecord, 0x8407CE5B, "COAXMINELEVATION_PQVPRWWRUQPP", "coaxMinElevation", kFloat,
                         coaxMinElevation),
    KESTREL_TUNING_VALUE(W, kRecord, 0xB80AF102, "COAXMAXELEVATION_UUSQQWRQRRR", "coaxMaxElevation", kFloat,
                         coaxMaxElevation),
    KESTREL_TUNING_VALUE(W, kRecord, 0x317EBB7A, "TORQUE", "torque", kFloat, torque),
    KESTREL_TUNING_VALUE(W, kRecord, 0xF1C23780, "MINRPM", "minRPM", kFloat, minRPM),
    KESTREL_TUNING_VALUE(W, kRecord, 0xEE5ED483, "OPTRPM", "optRPM", kFloat, optRPM),
    KESTREL_TUNING_VALUE(W, kRecord, 0xB4C07402, "MAXRPM", "maxRPM", kFloat, maxRPM),
    KESTREL_TUNING_VALUE(W, kRecord, 0x9AE43252, "TORQUEFACTORATMINRPM", "torqueFactorAtMinRPM", kFloat,
                         torqueFactorAtMinRPM),
    KESTREL_TUNING_VALUE(W, kRecord, 0xDFE671D0, "TORQUEFACTORATMAXRPM", "torqueFactorAtMaxRPM", kFloat,
                         torqueFactorAtMaxRPM),
    KESTREL_TUNING_VALUE(W, kRecord, 0xC42001CD, "RESISTANCEFACTORATMINRPM", "resistanceFactorAtMinRPM", kFloat,
                         resistanceFactorAtMinRPM),
    KESTREL_TUNING_VALUE(W, kRecord, 0xDBBCE2CE, "RESISTANCEFACTORATOPTRPM", "resistanceFactorAtOptRPM", kFloat,
                         resistanceFactorAtOptRPM),
    KESTREL_TUNING_VALUE(W, kRecord, 0x8122424F, "RESISTANCEFACTORATMAXRPM", "resistanceFactorAtMaxRPM", kFloat,
                         resistanceFactorAtMaxRPM),
    KESTREL_TUNING_VALUE(W, kRecord, 0x8AB0D949, "DOWNSHIFTRPM", "downshiftRPM", kFloat, downshiftRPM),
    KESTREL_TUNING_VALUE(W, kRecord, 0x04CD5F28, "UPSHIFTRPM", "upshiftRPM", kFloat, upshiftRPM),
    KESTREL_TUNING_VALUE(W, kRecord, 0x60655B80, "PRIMARYTRANSMISSIONRATIO", "primaryTransmissionRatio", kFloat,
                         primaryTransmissionRatio),
    KESTREL_TUNING_VALUE(W, kRecord, 0x66ECF685, "CLUTCHDELAYTIME", "clutchDelayTime", kFloat, clutchDelayTime),
    KESTREL_TUNING_VALUE(W, kRecord, 0xD9788AC1, "REVERSEGEARRATIO", "reverseGearRatio", kFloat, reverseGearRatio),
    KESTREL_TUNING_LIST(W, 0x3DD1BE2F, "GEAR", "gear", kGearList, gearsRatio, gearCount, W::kMaxGears),
    KESTREL_TUNING_LIST(W, 0xFE9283FD, "INTACTPART_RRUQWPUQVRRR", "intactPart", kCrcList, intactParts,
                        intactPartCount, W::kMaxParts),
    KESTREL_TUNING_LIST(W, 0x3291AF50, "WRECKPART_TTUVQTTURSR", "wreckPart", kCrcList, wreckParts, wreckPartCount,
                        W::kMaxParts),
    KESTREL_TUNING_VALUE(W, kRecord, 0xF4B9F186, "WHEELSMINTIMETOBLOCK", "wheelsMinTimeToBlock", kFloat,
                         wheelsMinTimeToBlock),
    KESTREL_TUNING_VALUE(W, kRecord, 0x95410E91, "AIRDENSITY", "airDensity", kFloat, airDensity),
    KESTREL_TUNING_VALUE(W, kRecord, 0x9B7F86D9, "FRONTALAREA", "frontalArea", kFloat, frontalArea),
    KESTREL_TUNING_VALUE(W, kRecord, 0xAC533CFD, "DRAGCOEFFICIENT", "dragCoefficient", kFloat, dragCoefficient),
    KESTREL_TUNING_VALUE(W, kRecord, 0x4CA5CEAF, "LIFTCOEFFICIENT", "liftCoefficient", kFloat, liftCoefficient),
    KESTREL_TUNING_VALUE(W, kRecord, 0xE030B39C, "EXTRAGRAVITY", "extraGravity", kVector, extraGravity),
    KESTREL_TUNING_VALUE(W, kRecord, 0x007EDEA9, "NORMALSPINDAMPING", "normalSpinDamping", kFloat, normalSpinDamping),
    KESTREL_TUNING_VALUE(W, kRecord, 0xC5D11536, "COLLISIONSPINDAMPING", "collisionSpinDamping", kFloat,
                         collisionSpinDamping),
    KESTREL_TUNING_VALUE(W, kRecord, 0xD091E747, "COLLISIONTHRESHOLD", "collisionThreshold", kFloat,
                         collisionThreshold),
    KESTREL_TUNING_VALUE(W, kRecord, 0xF630520A, "FRICTIONEQUALIZER", "frictionEqualizer", kFloat, frictionEqualizer),
    KESTREL_TUNING_VALUE(W, kRecord, 0x924FD60A, "TORQUEROLLFACTOR", "torqueRollFactor", kFloat, torqueRollFactor),
    KESTREL_TUNING_VALUE(W, kRecord, 0x394115F0, "TORQUEPITCHFACTOR", "torquePitchFactor", kFloat, torquePitchFactor),
    KESTREL_TUNING_VALUE(W, kRecord, 0x0ADF8028, "TORQUEYAWFACTOR", "torqueYawFactor", kFloat, torqueYawFactor),
    KESTREL_TUNING_VALUE(W, kRecord, 0x7C244BE2, "EXTRATORQUEFACTOR", "extraTorqueFactor", kFloat, extraTorqueFactor),
    KESTREL_TUNING_VALUE(W, kRecord, 0x26DA71AA, "MAXVELOCITYFORPOSITIONALFRICTION", "maxVelocityForPositionalFriction",
                         kFloat, maxVelocityForPositionalFriction),
    KESTREL_TUNING_VALUE(W, kRecord, 0x49040B5C, "CHASSISUNITINERTIAYAW", "chassisUnitInertiaYaw", kFloat,
                         chassisUnitInertiaYaw),
    KESTREL_TUNING_VALUE(W, kRecord, 0xBB559A73, "CHASSISUNITINERTIAROLL", "chassisUnitInertiaRoll", kFloat,
                         chassisUnitInertiaRoll),
    KESTREL_TUNING_VALUE(W, kRecord, 0xA9B4B188, "CHASSISUNITINERTIAPITCH", "chassisUnitInertiaPitch", kFloat,
                         chassisUnitInertiaPitch),
    KESTREL_TUNING_VALUE(W, kRecord, 0x0D78A847, "NUMSKIDPOINTS_TVSPSTWSPVR", "numSkidPoints", kInt, numSkidPoints),
    KESTREL_TUNING_VALUE(W, kRecord, 0xBD66DAED, "MINSKIDMARKENERGY", "minSkidmarkEnergy", kFloat, minSkidmarkEnergy),
    KESTREL_TUNING_VALUE(W, kRecord, 0xA8ED0E1F, "MAXSKIDMARKENERGY", "maxSkidmarkEnergy", kFloat, maxSkidmarkEnergy),
    KESTREL_TUNING_VALUE(W, kRecord, 0xB67B5D5E, "MAXSPEED_VUTRURWTRPRR", "maxSpeed", kFloat, maxSpeed),
    KESTREL_TUNING_VALUE(W, kRecord, 0x53AC353C, "SPEEDLIMITBAND_TWPPVTTSQWRP", "speedLimitBand", kFloat,
                         speedLimitBand),
    KESTREL_TUNING_VALUE(W, kRecord, 0x455D967F, "MAXSPEEDBRAKE_RPTRWUSQPPP", "maxSpeedBrake", kFloat, maxSpeedBrake),
    KESTREL_TUNING_VALUE(W, kRecord, 0xE81594CC, "MAXDAMAGE_WUVRSVQUWRRP", "maxDamage", kFloat, maxDamage),
    KESTREL_TUNING_VALUE(W, kRecord, 0xD4D4E16B, "SMOKEDAMAGE_URTVVPWUPPRR", "smokeDamage", kFloat, smokeDamage),
    KESTREL_TUNING_VALUE(W, kRecord, 0x0E04D57F, "MINDAMAGE_WSQUVTRRTQPP", "minDamage", kFloat, minDamage),
    KESTREL_TUNING_VALUE(W, kRecord, 0x8C54F239, "EXPLOSIONINTERVAL_VTSRQWVTPRR", "explosionInterval", kFloat,
                         explosionInterval),
    KESTREL_TUNING_VALUE(W, kRecord, 0xC51F0D3D, "WRECKREMOVEDELAY_VPTSTRWVTWR", "wreckRemoveDelay", kFloat,
                         wreckRemoveDelay),
    KESTREL_TUNING_VALUE(W, kRecord, 0xA17D39F7, "AIRANGE1_QVPVPWSRRVP", "aiRange1", kFloat, aiRanges[0]),
    KESTREL_TUNING_VALUE(W, kRecord, 0x7F03C2D0, "AIRANGE2_SSUSSPVPQRRR", "aiRange2", kFloat, aiRanges[1]),
    KESTREL_TUNING_VALUE(W, kRecord, 0xBB2133EB, "AIRANGE3_UTSPVVWWRURP", "aiRange3", kFloat, aiRanges[2]),
    KESTREL_TUNING_VALUE(W, kRecord, 0xF6018805, "AIRANGE4_STPRSQPWUVP", "aiRange4", kFloat, aiRanges[3]),
    KESTREL_TUNING_VALUE(W, kRecord, 0xADB4EF8A, "AIRANGE5_WTRSSVUUPTRP", "aiRange5", kFloat, aiRanges[4]),
    KESTREL_TUNING_VALUE(W, kRecord, 0x304D3C2C, "AIRANGE6_TQUSPTTRTRRR", "aiRange6", kFloat, aiRanges[5]),
    KESTREL_TUNING_VALUE(W, kRecord, 0x841E1775, "AISTEERSCALE_QVQSVURTTPR", "aiSteerScale", kFloat, aiSteerScale),
    KESTREL_TUNING_VALUE(W, kRecord, 0xC49579A4, "AIACCELERATION_RQQTVWWSUPPR", "aiAcceleration", kFloat,
                         aiAcceleration),
    KESTREL_TUNING_VALUE(W, kRecord, 0x2D02056F, "AIREVERSEACCELERATION_PQPUVPVVTUP", "aiReverseAcceleration", kFloat,
                         aiReverseAcceleration),
    KESTREL_TUNING_VALUE(W, kRecord, 0xCDE7CA62, "TURRETCOEF_WUUWWQVPQWPP", "turretCoef", kFloat, turretCoef),
    KESTREL_TUNING_VALUE(W, kRecord, 0xC8DE9F13, "COAXCOEF_PPUQSTPQWUPP", "coaxCoef", kFloat, coaxCoef),
    KESTREL_TUNING_VALUE(W, kRecord, 0xC883AB48, "SLOPECHANGEPOINTX", "slopeChangePointX", kFloat, slopeChangePointX),
    KESTREL_TUNING_VALUE(W, kRecord, 0xDABE58C3, "INITIALSLOPE", "initialSlope", kFloat, initialSlope),
    KESTREL_TUNING_VALUE(W, kRecord, 0x008B9C4F, "DEADZONE", "deadZone", kFloat, deadZone),
    KESTREL_TUNING_VALUE(W, kRecord, 0xF4214A87, "AUTOREVERSE", "autoReverse", kBool, autoReverse),
    // Inside a wheel element: the wheel's fields.
    KESTREL_TUNING_VALUE(WW, kWheel, 0x3A392A5A, "AXLE", "axle", kInt, axle),
    KESTREL_TUNING_VALUE(WW, kWheel, 0xCB84A9DC, "RADIUS", "radius", kFloat, radius),
    KESTREL_TUNING_VALUE(WW, kWheel, 0x7B4E879F, "WIDTH", "width", kFloat, width),
    KESTREL_TUNING_VALUE(WW, kWheel, 0xA535FCCE, "WHEELMASS", "mass", kFloat, mass),
    KESTREL_TUNING_VALUE(WW, kWheel, 0xD43F8447, "FRICTION", "friction", kFloat, friction),
    KESTREL_TUNING_VALUE(WW, kWheel, 0xD6FB7F40, "VISCOSITYFRICTION", "viscosityFriction", kFloat, viscosityFriction),
    KESTREL_TUNING_VALUE(WW, kWheel, 0x7FB431DA, "MAXFRICTION", "maxFriction", kFloat, maxFriction),
    KESTREL_TUNING_VALUE(WW, kWheel, 0x09088A03, "FORCEFEEDBACKMULTIPLIER", "forceFeedbackMultiplier", kFloat,
                         forceFeedbackMultiplier),
    KESTREL_TUNING_VALUE(WW, kWheel, 0x4C055F3E, "DOESSTEER", "doesSteer", kBool, doesSteer),
    KESTREL_TUNING_VALUE(WW, kWheel, 0xEA1709D2, "TORQUERATIO", "torqueRatio", kFloat, torqueRatio),
    KESTREL_TUNING_VALUE(WW, kWheel, 0x9FE6646E, "MAXBRAKINGTORQUE", "maxBrakingTorque", kFloat, maxBrakingTorque),
    KESTREL_TUNING_VALUE(WW, kWheel, 0x81D06A6E, "ISCONNECTEDTOHANDBRAKE", "isConnectedToHandbrake", kBool,
                         isConnectedToHandbrake),
    KESTREL_TUNING_VALUE(WW, kWheel, 0xFB11CED1, "MINPEDALINPUTTOBLOCK", "minPedalInputToBlock", kFloat,
                         minPedalInputToBlock),
    KESTREL_TUNING_VALUE(WW, kWheel, 0x4AF6E8A1, "SUSPENSIONLENGTH", "suspensionLength", kFloat, suspensionLength),
    KESTREL_TUNING_VALUE(WW, kWheel, 0xA0DA3BA2, "SUSPENSIONSTRENGTH", "suspensionStrength", kFloat,
                         suspensionStrength),
    KESTREL_TUNING_VALUE(WW, kWheel, 0x7AC0A21D, "DAMPINGCOMPRESSION_PTWUQRUQUUP", "dampingCompression", kFloat,
                         dampingCompression),
    KESTREL_TUNING_VALUE(WW, kWheel, 0x0CF33EE6, "DAMPINGRELAXATION_PUSPTTWRSTRR", "dampingRelaxation", kFloat,
                         dampingRelaxation),
    KESTREL_TUNING_VALUE(WW, kWheel, 0x0F2EC470, "HARDPOINT_VVQWRTSSTPPP", "hardpoint", kVector, hardpoint),
    KESTREL_TUNING_VALUE(WW, kWheel, 0xB5820A83, "SUSPENSIONDIRECTION", "suspensionDirection", kVector,
                         suspensionDirection),
    KESTREL_TUNING_VALUE(WW, kWheel, 0xF1433DC0, "JOINTID_UTQVSUUPWVPP", "jointId", kCrc, jointId),
    KESTREL_TUNING_VALUE(WW, kWheel, 0x9C76DF0E, "JOINTATCONTACT_TTPWQPQQTSPR", "jointAtContact", kBool,
                         jointAtContact),
};

// Rows for a tracked record, its tread items and their links. Damage, wreck, coaxial mount and AI
// rows repeat ids of the wheeled table but have offsets into STreadedVehicleBehaviour, so the two
// tables can't share them. This table has a seventh AI range, aiRange7 in aiRanges[6], that the
// wheeled one lacks. kName and kSide occur only here: kName for the two tread adjust vectors,
// which are kept as text despite their field names, and kSide for a tread item.
inline constexpr Element kTreadedElements[] = {
    KESTREL_TUNING_VALUE(T, kRecord, 0x5A96B6D2, "CHASSISMASS_WTVVRTPVVURP", "chassisMass", kFloat, chassisMass),
    KESTREL_TUNING_VALUE(T, kRecord, 0xA4C1C432, "MAXTRACKSPEED_UVUSPVVTVRPP", "maxTrackSpeed", kFloat, maxTrackSpeed),
    KESTREL_TUNING_VALUE(T, kRecord, 0x5DB26E61, "MAXTRACKSPEEDNEGATIVETHROTTLE_TQSTQVRRUQRP",
                         "maxTrackSpeedNegativeThrottle", kFloat, maxTrackSpeedNegativeThrottle),
    KESTREL_TUNING_VALUE(T, kRecord, 0xFA88C209, "TRACKACCELERATION_RPVSVRPSSSPR", "trackAcceleration", kFloat,
                         trackAcceleration),
    KESTREL_TUNING_VALUE(T, kRecord, 0x8A9E7F5A, "TRACKDECELERATION_PTRSTTWQWPPR", "trackDeceleration", kFloat,
                         trackDeceleration),
    KESTREL_TUNING_VALUE(T, kRecord, 0x5A413917, "TURNRATECHANGE_RQSPQUSTSQP", "turnRateChange", kFloat,
                         turnRateChange),
    KESTREL_TUNING_VALUE(T, kRecord, 0x10CDD3C1, "TURNFACTOR_STSWTUQSRTRR", "turnFactor", kFloat, turnFactor),
    KESTREL_TUNING_VALUE(T, kRecord, 0xD5617DC6, "TURRETAZIMUTHLIMITED_RUTWTVRVVRR", "turretAzimuthLimited", kBool,
                         turretAzimuthLimited),
    KESTREL_TUNING_VALUE(T, kRecord, 0xD4E8390F, "TURRETAZIMUTHLIMIT_SRPQTWSRTPR", "turretAzimuthLimit", kFloat,
                         turretAzimuthLimit),
    KESTREL_TUNING_VALUE(T, kRecord, 0x48499DB0, "TURRETTRAVERSESPEED_TTQVRVWVVSR", "turretTraverseSpeed", kFloat,
                         turretTraverseSpeed),
    KESTREL_TUNING_VALUE(T, kRecord, 0x5DADD594, "TURRETMINELEVATION_QUPSURPWQPRP", "turretMinElevation", kFloat,
                         turretMinElevation),
    KESTREL_TUNING_VALUE(T, kRecord, 0x61A0EACD, "TURRETMAXELEVATION_RWUWVUWRQTP", "turretMaxElevation", kFloat,
                         turretMaxElevation),
    KESTREL_TUNING_VALUE(T, kRecord, 0xA066C6C9, "GUNTILTSPEED_UVRQPUWRQVP", "gunTiltSpeed", kFloat, gunTiltSpeed),
    KESTREL_TUNING_VALUE(T, kRecord, 0x0D4222C0, "COAXAZIMUTHLIMIT_TPVWSUVQWVP", "coaxAzimuthLimit", kFloat,
                         coaxAzimuthLimit),
    KESTREL_TUNING_VALUE(T, kRecord, 0x8407CE5B, "COAXMINELEVATION_PQVPRWWRUQPP", "coaxMinElevation", kFloat,
                         coaxMinElevation),
    KESTREL_TUNING_VALUE(T, kRecord, 0xB80AF102, "COAXMAXELEVATION_UUSQQWRQRRR", "coaxMaxElevation", kFloat,
                         coaxMaxElevation),
    KESTREL_TUNING_VALUE(T, kRecord, 0xE030B39C, "EXTRAGRAVITY", "extraGravity", kVector, extraGravity),
    KESTREL_TUNING_VALUE(T, kRecord, 0xE36A9043, "REORIENTXSTRENGTH_RPQTWWQQWPPP", "reorientXStrength", kFloat,
                         reorientXStrength),
    KESTREL_TUNING_VALUE(T, kRecord, 0xA387C7C2, "REORIENTXDAMPING_VSWVTQQRVTR", "reorientXDamping", kFloat,
                         reorientXDamping),
    KESTREL_TUNING_VALUE(T, kRecord, 0xA46E61D8, "REORIENTYSTRENGTH_USPVTRVPQSR", "reorientYStrength", kFloat,
                         reorientYStrength),
    KESTREL_TUNING_VALUE(T, kRecord, 0xC41D89FF, "REORIENTYDAMPING_QSTWSTRVSVRP", "reorientYDamping", kFloat,
                         reorientYDamping),
    KESTREL_TUNING_VALUE(T, kRecord, 0xE81594CC, "MAXDAMAGE_WUVRSVQUWRRP", "maxDamage", kFloat, maxDamage),
    KESTREL_TUNING_VALUE(T, kRecord, 0xD4D4E16B, "SMOKEDAMAGE_URTVVPWUPPRR", "smokeDamage", kFloat, smokeDamage),
    KESTREL_TUNING_VALUE(T, kRecord, 0x0E04D57F, "MINDAMAGE_WSQUVTRRTQPP", "minDamage", kFloat, minDamage),
    KESTREL_TUNING_VALUE(T, kRecord, 0x0F084FCB, "MAXHITDAMAGE_VQUSTTPWWQP", "maxHitDamage", kFloat, maxHitDamage),
    KESTREL_TUNING_VALUE(T, kRecord, 0x8C54F239, "EXPLOSIONINTERVAL_VTSRQWVTPRR", "explosionInterval", kFloat,
                         explosionInterval),
    KESTREL_TUNING_VALUE(T, kRecord, 0xC51F0D3D, "WRECKREMOVEDELAY_VPTSTRWVTWR", "wreckRemoveDelay", kFloat,
                         wreckRemoveDelay),
    KESTREL_TUNING_VALUE(T, kRecord, 0xA17D39F7, "AIRANGE1_QVPVPWSRRVP", "aiRange1", kFloat, aiRanges[0]),
    KESTREL_TUNING_VALUE(T, kRecord, 0x7F03C2D0, "AIRANGE2_SSUSSPVPQRRR", "aiRange2", kFloat, aiRanges[1]),
    KESTREL_TUNING_VALUE(T, kRecord, 0xBB2133EB, "AIRANGE3_UTSPVVWWRURP", "aiRange3", kFloat, aiRanges[2]),
    KESTREL_TUNING_VALUE(T, kRecord, 0xF6018805, "AIRANGE4_STPRSQPWUVP", "aiRange4", kFloat, aiRanges[3]),
    KESTREL_TUNING_VALUE(T, kRecord, 0xADB4EF8A, "AIRANGE5_WTRSSVUUPTRP", "aiRange5", kFloat, aiRanges[4]),
    KESTREL_TUNING_VALUE(T, kRecord, 0x304D3C2C, "AIRANGE6_TQUSPTTRTRRR", "aiRange6", kFloat, aiRanges[5]),
    KESTREL_TUNING_VALUE(T, kRecord, 0xA95758D7, "AIRANGE7_TQTVQRPPQTPP", "aiRange7", kFloat, aiRanges[6]),
    KESTREL_TUNING_VALUE(T, kRecord, 0x841E1775, "AISTEERSCALE_QVQSVURTTPR", "aiSteerScale", kFloat, aiSteerScale),
    KESTREL_TUNING_VALUE(T, kRecord, 0xC49579A4, "AIACCELERATION_RQQTVWWSUPPR", "aiAcceleration", kFloat,
                         aiAcceleration),
    KESTREL_TUNING_VALUE(T, kRecord, 0x2D02056F, "AIREVERSEACCELERATION_PQPUVPVVTUP", "aiReverseAcceleration", kFloat,
                         aiReverseAcceleration),
    KESTREL_TUNING_VALUE(T, kRecord, 0xCDE7CA62, "TURRETCOEF_WUUWWQVPQWPP", "turretCoef", kFloat, turretCoef),
    KESTREL_TUNING_VALUE(T, kRecord, 0xC8DE9F13, "COAXCOEF_PPUQSTPQWUPP", "coaxCoef", kFloat, coaxCoef),
    KESTREL_TUNING_LIST(T, 0xFE9283FD, "INTACTPART_RRUQWPUQVRRR", "intactPart", kCrcList, intactParts,
                        intactPartCount, T::kMaxParts),
    KESTREL_TUNING_LIST(T, 0x3291AF50, "WRECKPART_TTUVQTTURSR", "wreckPart", kCrcList, wreckParts, wreckPartCount,
                        T::kMaxParts),
    KESTREL_TUNING_VALUE(T, kRecord, 0x10F51801, "LEFTTREADADJUSTVECTOR_PPVRQTQVRSR", "leftTreadAdjustVector", kName,
                         leftTreadAdjustVector),
    KESTREL_TUNING_VALUE(T, kRecord, 0xB186B090, "RIGHTTREADADJUSTVECTOR_UVVUUUSQUTR", "rightTreadAdjustVector", kName,
                         rightTreadAdjustVector),
    KESTREL_TUNING_VALUE(T, kRecord, 0xD5B7D723, "TREADSCROLLFACTOR_QVRTUSRUPSP", "treadScrollFactor", kFloat,
                         treadScrollFactor),
    KESTREL_TUNING_LIST(T, 0xF28C458B, "SUSPENSIONJOINT_TTUTQTRQVSR", "suspensionJoint", kCrcList, suspensionJoints,
                        suspensionJointCount, T::kMaxSuspensionJoints),
    // Inside a tread item element: the item's fields; inside its link elements, the
    // link's.
    KESTREL_TUNING_VALUE(TI, kItem, 0xBCA29947, "JOINT_PUQRQRUTPUR", "joint", kCrc, jointId),
    KESTREL_TUNING_VALUE(TI, kItem, 0xCB84A9DC, "RADIUS", "radius", kFloat, radius),
    KESTREL_TUNING_VALUE(TI, kItem, 0x9A948675, "SIDE_TWRQQTTPUTP", "side", kSide, side),
    KESTREL_TUNING_VALUE(TL, kLink, 0x2246BEF3, "LINKJOINT_VTTTVRSTWVRR", "linkJoint", kCrc, jointId),
    KESTREL_TUNING_VALUE(TL, kLink, 0xF73592C7, "LINKVALUE_WWWSVPVQUUP", "linkValue", kFloat, value),
};

#undef KESTREL_TUNING_VALUE
#undef KESTREL_TUNING_LIST

// The element of the id in a record's table; null when the table has none.
template <size_t N>
constexpr const Element* Find(const Element (&table)[N], uint32_t id) {
  // A plain scan that stops at the first match, so of two rows with one id the later would never
  // be reached. Find(kWheeledElements, 0xCB84A9DC) gives a radius row with target kWheel, while
  // the same id in kTreadedElements gives one with target kItem. N is deduced from the array, so a
  // table can grow without a count to update.
  for (const Element& element : table)
    if (element.id == id) return &element;
  // Reached for ids of the other kind's fields, such as 0xA4C1C432 (maxTrackSpeed) in the wheeled
  // table, and for structural ids such as kWheelElement, which have no row. The caller has to test
  // for null before it reads kind or offset.
  return nullptr;
}

}  // namespace VehicleTuningField
