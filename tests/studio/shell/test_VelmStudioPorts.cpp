// The patch's identity and its 52 ports: keys, order, types, names, defaults,
// maxima and menus.
#include "studio/shell/VelmStudioPlugIn.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QWidget>

#include <memory>

#include <optional>
#include <vector>

using platform::qc::PortType;
using platform::qc::Value;
using studio::VelmStudioPlugIn;

namespace {

// One expected row of the port table. The trailing members default to empty, so a row that stops
// after the name also claims that the port declares no default, no maximum and no menu; the test
// compares those absences too.
struct Expected {
    const char* key;
    PortType type;
    const char* name; // null: no attributes
    std::optional<Value> def = {};
    std::optional<double> max = {};
    QStringList menu = {};
};

// Row order is part of the expectation: row i is compared with the plug-in's port i, so a port
// added or moved in the plug-in needs the same change here. These 26 rows take indexes 0 to 25.
const std::vector<Expected> kOutputs = {
    {"outputportON", PortType::Boolean, "Port Active"},
    {"outputploopcount", PortType::Index, "Sample Count"},
    {"outputTime", PortType::String, "Time Monitor"},
    {"outputbatteryMonitor", PortType::Number, "Battery Monitor"},
    {"outputBS0", PortType::Number, "Brain Switch 0"},
    {"outputBS1", PortType::Number, "Brain Switch 1"},
    {"outputBS2", PortType::Number, "Brain Switch 2"},
    {"outputBS3", PortType::Number, "Brain Switch 3"},
    {"outputBS4", PortType::Number, "Brain Switch 4"},
    {"outputBS5", PortType::Number, "Brain Switch 5"},
    {"outputBS6", PortType::Number, "Brain Switch 6"},
    {"outputBS7", PortType::Number, "Brain Switch 7"},
    {"outputBS8", PortType::Number, "Brain Switch 8"},
    {"outputeyePeak", PortType::Number, "Eye"},
    {"outputdeltaPeak", PortType::Number, "Delta"},
    {"outputthetaPeak", PortType::Number, "Theta"},
    {"outputalphaPeak", PortType::Number, "Alpha"},
    {"outputlowbetaPeak", PortType::Number, "Low Beta"},
    {"outputmidbetaPeak", PortType::Number, "Mid Beta"},
    {"outputhighbetaPeak", PortType::Number, "High Beta"},
    {"outputgammaPeak", PortType::Number, "Gamma"},
    {"outputacPeak", PortType::Number, "AC"},
    {"outputPeakF", PortType::Number, "Peak Frequency"},
    {"outputPeakV", PortType::Number, "Peak Voltage"},
    {"outputIPhoneConnectionString", PortType::String, "iPhone Auto Connection String"},
    {"outputString", PortType::String, "VELM4 Data String Output"},
};

// Continues the numbering after the outputs, so "inputPreferences" is port 26 and the last row
// port 51. For the ports with a menu the value is a zero-based choice, which makes the maximum the
// menu's size less one: four rhythm modes give 3.0, ten channels 9.0, eight switches 7.0.
const std::vector<Expected> kInputs = {
    {"inputPreferences", PortType::Boolean, "Preferences Window"},
    {"inputRawdata", PortType::Boolean, "Rawdata Window"},
    {"inputBarGraph", PortType::Boolean, "BarGraph Window"},
    {"inputWaterFall", PortType::Boolean, "WaterFall Window"},
    {"inputBSWaterFall", PortType::Boolean, "BSWaterFall Window"},
    {"inputBSMixer", PortType::Boolean, "BSMixer Window"},
    {"inputExportdata", PortType::Boolean, "Exportdata Window"},
    {"inputAutoIphoneConnection", PortType::Boolean, "iPhone sever Window"},
    {"inputUpdate", PortType::Boolean, "Output Update"},
    {"inputPortON", PortType::Boolean, "Port ON"},
    {"inputBatteryTrigger", PortType::Boolean, "Battery Trigger"},
    {"inputMultiPeakPowerMode", PortType::Index, "Brain Rhythm Mode", Value(0u), 3.0,
     {"Band Power", "Peak Voltage", "Band Power Percent No Eye and AC", "Band Power Percent All Frequency"}},
    {"inputSetBrainChannel", PortType::Index, "Set Brain Channel", Value(0u), 9.0,
     {"CH 1 (Left)", "CH 2 (Right)", "CH 3 (Left)", "CH 4 (Right)", "Coherence CH 1 & CH 2",
      "Coherence CH 3 & CH 4", "Coherence CH 1 & CH 3 ", "Coherence CH 2 & CH 4", "Coherence CH 1 & CH 4",
      "Coherence CH 2 & CH 3"}},
    {"inputOutputGain", PortType::Number, "Output Gain", Value(1.0), 100.0},
    {"inputBrainSWNumber", PortType::Index, "Brain Switch Number", Value(0u), 7.0,
     {"Brain Switch 1", "Brain Switch 2", "Brain Switch 3", "Brain Switch 4", "Brain Switch 5", "Brain Switch 6",
      "Brain Switch 7", "Brain Switch 8"}},
    {"inputHV", PortType::Number, "BS High Voltage Level", Value(20.0), 200.0},
    {"inputLV", PortType::Number, "BS Low Voltage Level", Value(1.0), 200.0},
    {"inputHF", PortType::Number, "BS High Frequency Level", Value(60.0), 200.0},
    {"inputLF", PortType::Number, "BS Low Frequency Level", Value(0.0), 200.0},
    {"inputAutoLoadPreferance", PortType::Boolean, nullptr},
    {"inputPrefFilePath", PortType::String, "Preference File Path",
     Value(QStringLiteral("com.tarnwick.VELM4.prefs.plist"))},
    {"inputAutoPlay", PortType::Boolean, "Auto Play File"},
    {"inputLoopMode", PortType::Boolean, "Loop Mode"},
    {"inputSendStringToOutport", PortType::Boolean, "Send String To Outport"},
    {"inputStringToSendToOutport", PortType::String, "String To Outport", Value(QStringLiteral("AHB50000"))},
    {"inputVELM4DataString", PortType::String, "VELM4 Data String Input",
     Value(QStringLiteral("VELM4 Data String Input"))},
};

} // namespace

// Joins both tables into one list and walks it beside the plug-in's ports, checking the port
// itself first and then the attributes looked up by its key.
TEST(VelmStudioPorts, DeclaredInOrderOutputsThenInputsWithTheirAttributes)
{
    VelmStudioPlugIn p;
    std::vector<Expected> all = kOutputs;
    all.insert(all.end(), kInputs.begin(), kInputs.end());
    // Must stop the test on a mismatch: the loop below indexes the plug-in's ports by this list's
    // size and would run past the end of a shorter one.
    ASSERT_EQ(p.ports().size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto& e = all[i];
        const auto& port = p.ports()[i];
        // Adds the key to the message of a failure inside this pass, since the loop's checks share
        // the same lines for all 52 ports.
        SCOPED_TRACE(e.key);
        EXPECT_EQ(port.key, QString::fromLatin1(e.key));
        EXPECT_EQ(port.type, e.type);
        // The direction follows from the position alone: with 26 outputs, index 25 must be an
        // output and index 26 an input.
        EXPECT_EQ(port.input, i >= kOutputs.size());
        const auto a = p.attributesForPropertyPortWithKey(QString::fromLatin1(e.key));
        // Only "inputAutoLoadPreferance" has a null name. It must exist as a port yet answer no
        // attributes, and the rest of the pass is skipped because there is nothing to dereference.
        if (!e.name) {
            EXPECT_FALSE(a.has_value());
            continue;
        }
        ASSERT_TRUE(a.has_value());
        EXPECT_EQ(a->name, QString::fromLatin1(e.name));
        // Both sides are optional, so a row without a default passes only if the plug-in reports
        // none; a reported false or 0 would fail.
        EXPECT_EQ(a->defaultValue, e.def);
        EXPECT_EQ(a->maximumValue, e.max);
        EXPECT_EQ(a->menuItems, e.menu);
    }
}

TEST(VelmStudioPorts, ClassAnswers)
{
    VelmStudioPlugIn p;
    EXPECT_EQ(p.attributes().name, QStringLiteral("VELM4 QC all"));
    EXPECT_FALSE(p.attributes().description.isEmpty());
    EXPECT_EQ(p.executionMode(), platform::qc::ExecutionMode::Processor);
    EXPECT_EQ(p.timeMode(), platform::qc::TimeMode::None);
    EXPECT_EQ(p.plugInKeys(), QStringList{QStringLiteral("text")});
    EXPECT_EQ(p.valueForPlugInKey("text").toString(), QStringLiteral("Bonjour"));

    EXPECT_FALSE(p.attributesForPropertyPortWithKey("inputNoSuchPort").has_value());
    // Attributes can be answered for a key that has no port, so an answer here does not prove that
    // the port exists.
    const auto av = p.attributesForPropertyPortWithKey("inputSelectAV");
    ASSERT_TRUE(av.has_value());
    EXPECT_EQ(av->name, QStringLiteral("Show Peak Power Out"));
    EXPECT_EQ(p.port("inputSelectAV"), nullptr);
}

TEST(VelmStudioPorts, DefaultsApplyToTheInputs)
{
    VelmStudioPlugIn p;
    p.applyPortDefaults();
    EXPECT_EQ(p.inputString("inputVELM4DataString"), QStringLiteral("VELM4 Data String Input"));
    EXPECT_EQ(p.inputNumber("inputHV"), 20.0);
    EXPECT_EQ(p.inputNumber("inputOutputGain"), 1.0);
    // "inputPortON" has no default in the table above, and still reads as false once the defaults
    // are applied.
    EXPECT_FALSE(p.inputBool("inputPortON"));
}

TEST(VelmStudioPorts, SettingsViewShowsTheText)
{
    VelmStudioPlugIn p;
    // The test owns the returned view; deleting it at the end of the scope also deletes the field
    // found inside it.
    std::unique_ptr<QWidget> view(p.createViewController(nullptr));
    ASSERT_TRUE(view);
    // The field is found by its object name, which equals the plug-in key "text"; its content
    // matches that key's value.
    auto* field = view->findChild<QLineEdit*>("text");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), QStringLiteral("Bonjour"));
}

TEST(VelmStudioPorts, UpdateNameAddsAndRemovesTheArgumentInput)
{
    VelmStudioPlugIn p;
    const std::size_t declared = p.ports().size();
    // Repeating the call must not add a second port: the count has to end at declared + 1, not
    // declared + 2.
    for (int twice = 0; twice < 2; ++twice)
        p.updateName(1);
    ASSERT_NE(p.port("argument1"), nullptr);
    EXPECT_TRUE(p.port("argument1")->input);
    EXPECT_EQ(p.port("argument1")->type, platform::qc::PortType::String);
    EXPECT_EQ(p.ports().size(), declared + 1);
    const auto attrs = p.attributesForPropertyPortWithKey("argument1");
    ASSERT_TRUE(attrs.has_value());
    EXPECT_EQ(attrs->name, QStringLiteral("Peak PowerA"));

    // Takes the added port away again, and its attributes with it, which brings the count back to
    // the declared one.
    p.updateName(2);
    EXPECT_EQ(p.port("argument1"), nullptr);
    EXPECT_EQ(p.ports().size(), declared);
    EXPECT_FALSE(p.attributesForPropertyPortWithKey("argument1").has_value());

    // Compares addresses, so both calls must return the same object, not merely equal ones.
    EXPECT_EQ(&VelmStudioPlugIn::sharedVelmStudioPlugIn(), &VelmStudioPlugIn::sharedVelmStudioPlugIn());
}
