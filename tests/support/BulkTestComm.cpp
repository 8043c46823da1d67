/*
 * Decodes the bulk transfer replies of system group 1 and leaves other replies to TestComm. A
 * decoded reply changes the bulk state first and only then completes the command in flight, so
 * whoever hears of the completion finds the new status or data in place.
 */
#include "support/BulkTestComm.h"

#include <mutex>

namespace
{
constexpr juce::uint8 systemGroup = 1;
constexpr juce::uint16 rxStatusParameter = 0x0A;
constexpr juce::uint16 txDataParameter = 0x10;
constexpr juce::uint16 txStatusParameter = 0x12;
} // namespace

void BulkTestComm::parseCommandGetDerived (GetCommand reply, juce::uint8 sequence, CompletionCallable complete)
{
    if (onDecoded)
        onDecoded (reply);

    if (reply.length < 3 || reply.data[0] != systemGroup)
    {
        TestComm::parseCommandGetDerived (reply, sequence, std::move (complete));
        return;
    }

    // The parameter is big-endian behind the group byte: 01 00 0A gives 0x0A, the receive status.
    // The length check above makes valueLength at least 0.
    const auto parameter = (juce::uint16) ((reply.data[1] << 8) | reply.data[2]);
    const auto* value = reply.data + 3;
    const auto valueLength = reply.length - 3;

    const auto saveParameter = bulk.getFrontSaveParameter();

    const auto firstByte = valueLength > 0 ? value[0] : (juce::uint8) 0;
    if (parameter == rxStatusParameter)
        bulk.rxStatus = firstByte;
    else if (parameter == txStatusParameter)
        bulk.txStatus = firstByte;
    else if (parameter == saveParameter && saveParameter != BulkTransferOperation::noSaveParameter)
        bulk.saveStatusFlag = firstByte;
    else if (parameter == txDataParameter)
    {
        if (valueLength <= 0)
            bulk.endOfTxData = true;
        else
            bulk.appendReceived (value, (size_t) valueLength);
    }
    else
    {
        TestComm::parseCommandGetDerived (reply, sequence, std::move (complete));
        return;
    }

    // Loaded once, so both calls below reach the same transport even if currentTransport changes
    // in between.
    auto* transport = currentTransport.load();
    transport->setResponseReceived (sequence);
    complete (SendQueueAction::done_success);
    resetActiveSendEvent();
    transport->reset();
}
