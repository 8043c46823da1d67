// The benchmarks' entry point. A case that reports an error (SkipWithError)
// fails the whole run, so that the test command's smoke run of every case
// notices a figure that can no longer be measured.

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <vector>

namespace
{
/** Hands every report to the reporter the command line chose and remembers
    whether a case reported an error. */
class ErrorNotingReporter : public benchmark::BenchmarkReporter
{
public:
    explicit ErrorNotingReporter (benchmark::BenchmarkReporter& reporterToUse) : reporter (reporterToUse) {}

    bool ReportContext (const Context& context) override { return reporter.ReportContext (context); }

    void ReportRuns (const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
            anyError = anyError || run.error_occurred;
        reporter.ReportRuns (runs);
    }

    void Finalize() override { reporter.Finalize(); }

    bool anyError = false;

private:
    benchmark::BenchmarkReporter& reporter;
};
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    ErrorNotingReporter reporter (*benchmark::CreateDefaultDisplayReporter());
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return reporter.anyError ? 1 : 0;
}
