/*
 * Supplies a fixed table that turns a zero-based program number into its display name.
 */
#include "studio/outputs/GeneralMidiNames.h"

namespace studio {

// The index is the program number as it travels in a MIDI program change, 0 to 127, so 0 gives
// "Acoustic Grand Piano", 40 gives "Violin" and 127 gives "Gunshot". Printed lists that count from
// 1 are one higher. The array does not check the index with [], so callers must keep it in range.
const std::array<const char*, 128>& generalMidiInstrumentNames()
{
    // Position is the only link between number and name, so entries must not be sorted or removed.
    // A lost comma would join two neighbouring literals, shift the later names down by one and
    // leave a null pointer at the end, all without a compile error.
    static const std::array<const char*, 128> names{
    "Acoustic Grand Piano", "Bright Acoustic Piano", "Electric Grand Piano", "Honkytonk Piano",
    "Electric Piano", "Chorused Piano", "Harpsichord", "Clavi", "Celesta", "Glockenspiel", "Music Box",
    "Vibraphone", "Marimba", "Xylophone", "Tubular bells", "Dulcimer", "Drawbar Organ", "Percussive Organ",
    "Rock Organ", "Church Organ", "Reed Organ", "Accordion", "Harmonica", "Tango Accordion",
    "Acoustic Nylon Guitar", "Acoustic Steel Guitar", "Electric Jazz Guitar", "Electric Clean Guitar",
    "Electric Guitar Muted", "Overdriven Guitar", "Distortion Guitar", "Guitar Harmonics",
    "Acoustic Fretless Bass", "Electric Bass Fingered", "Electric Bass Picked", "Fretless Bass",
    "Slap Bass 1", "Slap Bass 2", "Synth Bass 1", "Synth Bass 2", "Violin", "Viola", "Cello", "Contrabass",
    "Tremolo Strings", "Pizzicato Strings", "Orchestral Harp", "Timpani", "Acoustic String Ensemble",
    "Acoustic String Ensemble 2", "SynthStrings 1", "SynthStrings 2", "Aah Choir", "Ooh Choir", "SynthVox",
    "Orchestra Hit", "Trumpet", "Trombone", "Tuba", "Muted Trumpet", "French Horn", "Brass Section",
    "Synth Brass 1", "Synth Brass 2", "Soprano Sax", "Alto Sax", "Tenor Sax", "Baritone Sax", "Oboe",
    "English Horn", "Bassoon", "Clarinet", "Piccolo", "Flute", "Recorder", "Pan Flute", "Bottle Blow",
    "Shakuhachi", "Whistle", "Ocarina", "Square Wave", "Saw Wave", "Calliope", "Chiffer", "Charang",
    "Solo Vox", "5th Saw Wave", "Bass & Lead", "Fantasy", "Warm", "Polysynth", "Choir", "Bowed", "Metal",
    "Halo", "Sweep", "Ice Rain", "Sound Tracks", "Crystal", "Atmosphere", "Brightness", "Goblins", "Echoes",
    "Space", "Sitar", "Banjo", "Shamisen", "Koto", "Kalimba", "Bag Pipe", "Fiddle", "Shannai", "Tinkle Bell",
    "Agogo", "Steel Drums", "Woodblock", "Taiko Drum", "Melodic Tom", "Synth Drum", "Reverse Cymbal",
    "Guitar Fret Noise", "Breath Noise", "Seashore", "Bird Tweet", "Telephone Ring", "Helicopter",
    "Applause", "Gunshot"
    };
    // The table is static, so the reference stays valid after the call.
    return names;
}

} // namespace studio
