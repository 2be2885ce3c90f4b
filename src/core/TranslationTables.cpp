/*
 * Holds the constant text tables behind the Indonesian interface, each with its length. The first
 * joins the rows of up to fifteen include files, of which only s01.inc has to exist.
 * Translation.cpp loads these pairs, and after them the terms that stay English, into one
 * dictionary at the first lookup. Pairs are assigned in table order, so of two rows with the same
 * English text the later one wins, whereas a term never replaces a pair. The last table stays out
 * of that dictionary: it is written out as a localisation file for JUCE's own texts.
 */
#include "core/TranslationTables.h"

namespace ondrel
{

// Each subsystem keeps its rows in its own file; a file that does not exist yet adds nothing.
const TranslationPair translationPairs[] = {
#include "translations/s01.inc"
#if __has_include("translations/s02.inc")
#include "translations/s02.inc"
#endif
#if __has_include("translations/s03.inc")
#include "translations/s03.inc"
#endif
#if __has_include("translations/s04.inc")
#include "translations/s04.inc"
#endif
#if __has_include("translations/s05.inc")
#include "translations/s05.inc"
#endif
#if __has_include("translations/s06.inc")
#include "translations/s06.inc"
#endif
#if __has_include("translations/s07.inc")
#include "translations/s07.inc"
#endif
#if __has_include("translations/s08.inc")
#include "translations/s08.inc"
#endif
#if __has_include("translations/s09.inc")
#include "translations/s09.inc"
#endif
#if __has_include("translations/s10.inc")
#include "translations/s10.inc"
#endif
#if __has_include("translations/s11.inc")
#include "translations/s11.inc"
#endif
#if __has_include("translations/s12.inc")
#include "translations/s12.inc"
#endif
#if __has_include("translations/s13.inc")
#include "translations/s13.inc"
#endif
#if __has_include("translations/s14.inc")
#include "translations/s14.inc"
#endif
#if __has_include("translations/s15.inc")
#include "translations/s15.inc"
#endif
};

// Counted here because sizeof needs the complete array, whose length depends on which include
// files are present at build time. It is the bound of the dictionary's loop. A const at namespace
// scope is private to its source file unless declared extern before, so the include at the top is
// needed for Translation.cpp to link to it.
const std::size_t numTranslationPairs = sizeof (translationPairs) / sizeof (translationPairs[0]);

// Effect names, meter and panel labels, units and file formats that read the same in
// both languages.
const char* const englishTerms[] = {
    "Analog Warmer", "Auto Pan", "Balance", "Band", "BPM", "Bypass", "Chorus", "Compander",
    "Compressor", "Correlation", "De-esser", "Delay", "Distortion", "Dynamic EQ", "Env Shaper",
    "Expander", "Feedback Killer", "FET Comp", "FET COMP", "Flanger", "FX Chain", "Gate",
    "Gate Reverb", "Harmonizer", "Hum Remover", "Limiter", "Loudness", "Loudness Target", "Master",
    "MASTER", "Meter", "METER", "Meter Strip", "Mixer", "Mono", "MONO", "Multiband Compressor",
    "Mute", "Non-Lin Reverb", "Opto Comp", "OPTO COMP", "Passive EQ", "PASSIVE EQ", "Phaser",
    "Pitch Corrector", "Reverb", "Sample Delay", "Saturator", "Solo", "Spectrum", "Stereo",
    "STEREO", "Stereo Image", "Stereo Pan", "Studio Vocal Reverb", "Tape Machine", "TAPE MACHINE",
    "Tape Stop", "Test Tone", "Transposer", "Tremolo", "Tube Comp", "TUBE COMP", "Utility",
    "Vinyl Noise", "VINYL", "Voice Changer", "Voice Denoise", "VU Meter", "VU meter",
    "Gain reduction", "GAIN REDUCTION", "LUFS", "LUFS short-term", "ONDREL", "Channel Strip",
    "CHANNEL STRIP", "Sample Pads", "SAMPLE PADS", "MIDI", "MTC", "Rec", "REC", "RTA", "PEAK",
    "Peak", "LEFT", "RIGHT", "LEVEL", "RATIO", "SOLO", "OUT", "Out", "STOP", "START", "HOLD",
    "LOOP", "Loop", "LIMIT", "LINK", "NOTE", "Note", "COUNT", "CLEAR", "AUTO", "USER", "MANUAL",
    "SOURCE", "SIDECHAIN", "DETECTOR", "CORRELATION", "CONFIDENCE", "PREVIEW", "RESET", "OUTPUT",
    "OUTPUTS", "OUTS", "INPUTS", "PLAY", "VSTi", "kHz", "Hz", "dB", "dBFS", "-inf", "inf", "fps",
    "smp", "ms", "cents", "AIFF (24 bit)", "WAV (24 bit)", "EQ IN", "TAPE IN", "Choke", "Curve",
    "Custom", "Details", "Fade", "Flat", "Length", "Shape", "Scale", "Snap", "Speed", "Steps",
    "Volume", "Voice",
    // The other built-in effects' names and catalogue names.
    "Auto Wah", "Bass Contour", "Console EQ", "Digital Hall", "Dimension Chorus", "EQ 32", "Envelope Shaper",
    "Lip Sync Delay", "Master Bus-y", "Megaphone", "Multiband Comp", "Output Router", "Plate Reverb",
    "Sibilance Control", "Sub Booster", "Tempo Detector", "Vocal Reverb",
};

// Each term becomes its own translation ("Chorus" gives "Chorus"), which keeps it out of the
// missing-translation log. Lookups match case, hence both "Mono" and "MONO". A label such as
// "Volume:" needs no row, since it is found by its core "Volume" and gets the colon back.
const std::size_t numEnglishTerms = sizeof (englishTerms) / sizeof (englishTerms[0]);

// Each row becomes one line of the localisation text: the second reads "Cancel" = "Batal". Rows
// are put between the quotes as they stand, so a text here must not contain a bare double quote or
// a line break. JUCE is told to ignore the case of these keys, unlike the dictionary for the
// program's own texts. A row here does not serve translate: a "Cancel" that the program shows
// itself needs a pair in the first table.
const TranslationPair juceTranslationPairs[] = {
    { "OK", "OK" },
    { "Cancel", "Batal" },
    { "Yes", "Ya" },
    { "No", "Tidak" },
    { "Open", "Buka" },
    { "Save", "Simpan" },
    { "Close", "Tutup" },
    { "Cut", "Potong" },
    { "Copy", "Salin" },
    { "Paste", "Tempel" },
    { "Delete", "Hapus" },
    { "Select All", "Pilih Semua" },
    { "Undo", "Batalkan" },
    { "Redo", "Ulangi" },
    { "hue", "rona" },
    { "saturation", "saturasi" },
    { "brightness", "kecerahan" },
    { "red", "merah" },
    { "green", "hijau" },
    { "blue", "biru" },
    { "alpha", "alfa" },
    { "Name", "Nama" },
    { "Format", "Format" },
    { "Category", "Kategori" },
    { "Manufacturer", "Pembuat" },
    { "Description", "Deskripsi" },
    { "Options...", "Opsi..." },
    { "Clear list", "Kosongkan daftar" },
    { "Remove selected plug-in from list", "Hapus plug-in terpilih dari daftar" },
    { "Show folder containing selected plug-in", "Tampilkan folder plug-in terpilih" },
    { "Remove any plug-ins whose files no longer exist", "Hapus plug-in yang filenya sudah tidak ada" },
    { "Sort alphabetically", "Urutkan menurut abjad" },
    { "Sort by category", "Urutkan menurut kategori" },
    { "Sort by manufacturer", "Urutkan menurut pembuat" },
    { "Sort by file format", "Urutkan menurut format file" },
    { "Sort by file system location", "Urutkan menurut lokasi file" },
    { "Scan for new or updated VST3 plug-ins...", "Pindai plug-in VST3 baru atau yang diperbarui..." },
    { "Scan for new or updated AudioUnit plug-ins...", "Pindai plug-in AudioUnit baru atau yang diperbarui..." },
    { "Plugins", "Plug-In" },
    { "Scanning for plug-ins...", "Memindai plug-in..." },
};

// Bounds the loop in juceTranslationFileText; being taken from the array, it follows added or
// removed rows by itself.
const std::size_t numJuceTranslationPairs = sizeof (juceTranslationPairs) / sizeof (juceTranslationPairs[0]);

} // namespace ondrel
