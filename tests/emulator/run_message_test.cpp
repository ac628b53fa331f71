// The message the emulation process sends back: every field, each set to a
// value other than its default, arrives as it was sent; a message cut short
// is refused.
#include <gtest/gtest.h>

#include "emulator/run_message.h"

namespace {

// Fills one run with distinctive values, which the tests encode with RunMessage and decode again
// with FromRunMessage, all in one process. The first test compares the decoded run field by field,
// the second empties the optional parts before encoding, and the third damages the encoded bytes.
// The expected values are written out again in the tests, so a change here must be made there too.
emulator::IsolatedRun EveryFieldSet() {
  emulator::IsolatedRun run;
  emulator::Outcome& o = run.outcome;
  o.stop = emulator::Stop::UnexpectedInterrupt;
  o.detail = "INT 33h with AX=0000h has no service, at 1234:5678";
  o.exitCode = 7;
  o.loadError = 8;
  o.vector = 0x33;
  // The linear form of cs:ip below: 0x1234 * 16 + 0x5678 = 0x179B8.
  o.address = 0x179B8;
  o.cs = 0x1234;
  o.ip = 0x5678;
  // Needs 33 bits: a count cut to 32 would arrive as 1.
  o.instructions = 0x1'0000'0001;
  o.entry = emulator::EntryState{0x0810, 0x0100, 0x0820, 0xFFFE, 0x0800, 0x0801, 0x0810, 0x0042};
  // The length 17 takes the 16 characters written and the literal's closing NUL; without it the
  // string would end at the first NUL, after 14 bytes.
  run.files = {std::string("{\"report\": 1}\n\0x", 17), base::Failure{"video mode 19 is not a text mode"}};
  return run;
}

TEST(RunMessage, CarriesEveryFieldBothWays) {
  base::Result<emulator::IsolatedRun> received = emulator::FromRunMessage(emulator::RunMessage(EveryFieldSet()));
  ASSERT_TRUE(received) << received.error();
  const emulator::Outcome& o = received->outcome;
  EXPECT_EQ(o.stop, emulator::Stop::UnexpectedInterrupt);
  EXPECT_EQ(o.detail, "INT 33h with AX=0000h has no service, at 1234:5678");
  EXPECT_EQ(o.exitCode, std::optional<uint8_t>(7));
  EXPECT_EQ(o.loadError, 8);
  EXPECT_EQ(o.vector, 0x33);
  EXPECT_EQ(o.address, 0x179B8u);
  EXPECT_EQ(o.cs, 0x1234);
  EXPECT_EQ(o.ip, 0x5678);
  EXPECT_EQ(o.instructions, 0x1'0000'0001u);
  // Fatal when empty, since the lines below dereference the entry.
  ASSERT_TRUE(o.entry);
  EXPECT_EQ(o.entry->cs, 0x0810);
  EXPECT_EQ(o.entry->ip, 0x0100);
  EXPECT_EQ(o.entry->ss, 0x0820);
  EXPECT_EQ(o.entry->sp, 0xFFFE);
  EXPECT_EQ(o.entry->ds, 0x0800);
  EXPECT_EQ(o.entry->es, 0x0801);
  EXPECT_EQ(o.entry->loadSegment, 0x0810);
  EXPECT_EQ(o.entry->imageParagraphs, 0x0042);
  ASSERT_EQ(received->files.size(), 2u);
  ASSERT_TRUE(received->files[0]);
  EXPECT_EQ(*received->files[0], std::string("{\"report\": 1}\n\0x", 17));
  ASSERT_FALSE(received->files[1]);
  EXPECT_EQ(received->files[1].error(), "video mode 19 is not a text mode");
}

TEST(RunMessage, EmptyOptionalsArriveEmpty) {
  emulator::IsolatedRun sent = EveryFieldSet();
  sent.outcome.exitCode.reset();
  sent.outcome.entry.reset();
  sent.files.clear();
  base::Result<emulator::IsolatedRun> received = emulator::FromRunMessage(emulator::RunMessage(sent));
  ASSERT_TRUE(received) << received.error();
  EXPECT_FALSE(received->outcome.exitCode);
  EXPECT_FALSE(received->outcome.entry);
  EXPECT_TRUE(received->files.empty());
  // A field still set must survive its emptied neighbours.
  EXPECT_EQ(received->outcome.detail, "INT 33h with AX=0000h has no service, at 1234:5678");
}

TEST(RunMessage, AMessageCutShortOrWithMoreIsRefused) {
  std::string message = emulator::RunMessage(EveryFieldSet());
  for (size_t length : {size_t{0}, size_t{1}, message.size() / 2, message.size() - 1}) {
    EXPECT_FALSE(emulator::FromRunMessage(message.substr(0, length))) << length << " bytes";
  }
  // One byte too many must fail as well, so decoding has to account for the whole message.
  EXPECT_FALSE(emulator::FromRunMessage(message + "x"));
}

}  // namespace
