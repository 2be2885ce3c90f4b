/*
 * Converts a strip's decibel, pan and peak values into linear gains, 2 x 2 matrices and short
 * readout texts. The stereo and mono pan functions share one curve: the law is clamped first, then
 * turned into an exponent, which is applied to a sine or cosine of the pan angle. Nothing is
 * remembered between calls except what a caller keeps in a PeakHold.
 */
#include "strip/StripReadouts.h"

#include "core/HelpTexts.h"
#include "core/SafeNumbers.h"
#include "core/Translation.h"

#include <cmath>

namespace ondrel
{

namespace
{
    constexpr float halfPi = juce::MathConstants<float>::halfPi;

    float clampedLaw (float lawDb) noexcept
    {
        // A NaN fails both comparisons inside jlimit and would pass through it, so it is caught
        // first.
        return std::isnan (lawDb) ? -3.0f : juce::jlimit (-6.0f, -3.0f, lawDb);
    }

    // The exponent that turns the constant-power sine and cosine into the law's curve.
    float lawExponent (float law) noexcept
    {
        // At the centre sine and cosine are both 2^-0.5, and this exponent brings that to 10^(law
        // / 20). A law of -3 gives about 0.997, nearly the plain curve; -6 gives about 1.993.
        return law * std::log (10.0f) / (-10.0f * std::log (2.0f));
    }

    float lawGain (float trig, float exponent) noexcept
    {
        // The cosine of the float halfPi is a hair below zero, and pow of a negative base with a
        // fractional exponent is NaN, hence the floor at 0.
        return std::pow (juce::jmax (trig, 0.0f), exponent);
    }

    juce::String millis (int samples, double rate)
    {
        return juce::String ((double) samples * 1000.0 / rate, 1);
    }
}

//==============================================================================
float levelGain (double db) noexcept
{
    // Written negated because a NaN makes each comparison false: it then ends as silence and not
    // in pow.
    if (! (db > -59.99))
        return 0.0f;

    return (float) std::pow (10.0, db / 20.0);
}

float trimGain (double db) noexcept
{
    if (! (db > -100.0))
        return 0.0f;

    return (float) std::pow (10.0, db / 20.0);
}

PanMatrix stereoPanMatrix (float v, float w, int mode, float lawDb) noexcept
{
    v = juce::jlimit (-100.0f, 100.0f, finiteOr (v, 0.0f));
    const auto law = clampedLaw (lawDb);
    const auto p = lawExponent (law);

    if (mode != 1)
    {
        // Balance: the far side is lowered along a quarter cosine, nothing crosses over.
        const auto g = v / 100.0f;
        // The law plays no part here. At v = 50, g is 0.5: the left gain falls to cos(45 degrees),
        // about 0.707, and the right stays at 1. At the centre both are exactly 1.
        return { g > 0.0f ? std::cos (g * halfPi) : 1.0f, 0.0f, 0.0f, g < 0.0f ? std::cos (-g * halfPi) : 1.0f };
    }

    w = finiteOr (w, 100.0f);
    float a, b;

    // The shifting below would push a pair 200 apart back to both ends whatever the pan, so full
    // width has its own rule. v = 50 gives a = 0 and b = 100.
    if (w >= 99.99f)
    {
        // Full width: one edge stays at its side, the other follows the pan.
        a = v <= 0.0f ? -100.0f : 2.0f * v - 100.0f;
        b = v <= 0.0f ? 2.0f * v + 100.0f : 100.0f;
    }
    else
    {
        a = v - w;
        b = v + w;

        // A pair that overshoots is moved as a whole, which keeps its distance of 2 w. v = 80 with
        // w = 50 gives 30 and 130, then 0 and 100.
        if (a < -100.0f)
        {
            b += -100.0f - a;
            a = -100.0f;
        }

        if (b > 100.0f)
        {
            a -= b - 100.0f;
            b = 100.0f;
        }
    }

    // A negative width can still leave an edge outside: v = 100 with w = -50 gives a = 150.
    a = juce::jlimit (-100.0f, 100.0f, a);
    b = juce::jlimit (-100.0f, 100.0f, b);

    const auto angleA = (a + 100.0f) / 200.0f * halfPi;
    const auto angleB = (b + 100.0f) / 200.0f * halfPi;

    // Two channels on one spot sum: they are lowered by the law; fully apart they are not.
    const auto spread = juce::jlimit (0.0f, 1.0f, 1.0f - (b - a) / 200.0f);
    // With v = 0, w = 0 and a law of -3, k and the curve are each about 0.708. Every entry is then
    // about 0.501, so two equal inputs add up to about 1 in each output.
    const auto k = std::pow (10.0f, spread * law / 20.0f);

    return { lawGain (std::cos (angleA), p) * k, lawGain (std::cos (angleB), p) * k,
             lawGain (std::sin (angleA), p) * k, lawGain (std::sin (angleB), p) * k };
}

PanMatrix monoPanMatrix (float v, float lawDb) noexcept
{
    v = juce::jlimit (-100.0f, 100.0f, finiteOr (v, 0.0f));
    const auto p = lawExponent (clampedLaw (lawDb));
    const auto angle = (v + 100.0f) / 200.0f * halfPi;

    return { lawGain (std::cos (angle), p), 0.0f, lawGain (std::sin (angle), p), 0.0f };
}

//==============================================================================
float meterLevelDb (float peak) noexcept
{
    // 0.00001 is -100 dB, the floor itself; the test also keeps zero and NaN away from log10.
    if (! (peak > 0.00001f))
        return meterFloorDb;

    return juce::jmax (meterFloorDb, 20.0f * std::log10 (peak));
}

bool PeakHold::push (float peakDb, int holdSeconds) noexcept
{
    const auto p = juce::jmax (meterFloorDb, finiteOr (peakDb, meterFloorDb));

    // The order matters: a higher peak skips the count, and without a hold time the counter stands
    // still. With 2 seconds, 60 pushes that are not higher leave the peak alone and the 61st
    // replaces it, even with a lower one.
    if (p > heldDb || (holdSeconds > 0 && ++counter > holdSeconds * 30))
    {
        heldDb = p;
        counter = 0;
        return true;
    }

    return false;
}

juce::String peakLabelText (float heldDb)
{
    if (! (heldDb > -60.0f))
        return "-inf";

    return juce::String (heldDb, 1);
}

//==============================================================================
juce::String latencyLabelText (int insertSamples, int pdcSamples, double rate)
{
    if (! (rate > 0.0))
        return {};

    if (pdcSamples > 0)
        return millis (insertSamples, rate) + " +" + millis (pdcSamples, rate) + " ms";

    return millis (insertSamples, rate) + " ms";
}

juce::String latencyTooltip (int insertSamples, int pdcSamples, double rate)
{
    if (! (rate > 0.0))
        return helpText ("h.s.latency");

    auto tip = translate ("{1}\nInsert latency: {2} ms", helpText ("h.s.latency"), millis (insertSamples, rate));

    if (pdcSamples > 0)
        tip << "\n" << translate ("PDC delay added: {1} ms", millis (pdcSamples, rate));

    return tip;
}

//==============================================================================
juce::String sendBubbleText (float db)
{
    if (! (db > -59.5f))
        return "-inf";

    if (db >= 11.95f)
        return "+12.0 dB";

    return juce::String (db, 1) + " dB";
}

juce::String gainBubbleText (float db, float maximumDb)
{
    const auto text = juce::String (db, 1) + " dB";
    // 0.05 is half of the last decimal shown, so the plus appears about where the text rounds to
    // the maximum.
    return db >= maximumDb - 0.05f ? "+" + text : text;
}

juce::String filterScTag (const FilterScSettings& f)
{
    if (f.src <= 0 || f.amount == 0.0)
        return {};

    // The number counts from 0 within each hundred: source 3 gives "SC2", 101 gives "SCI0" and 205
    // gives "SCA4".
    const char* kind = f.src >= 101 && f.src <= 200 ? "I" : (f.src >= 201 && f.src <= 300 ? "A" : "");
    return juce::String ("SC") + kind + juce::String ((f.src - 1) % 100);
}


} // namespace ondrel
