// The reference host's operations: what they report, and how they refuse a module's misuse.
#include <gtest/gtest.h>

#include <vector>

#include "gateway/host_api.h"
#include "host/api/call_session.h"
#include "host/api/module_errors.h"

namespace kestrun::host {
namespace {

// Calls the host's operations directly, the way a module would, with arguments passed by address
// and text lengths passed as separate numbers. The fixture opens a call_session over a 2-by-3
// double matrix and a cell array, and the tests use the handles it gives out. The operations are
// not told which session they serve, so they work on the one that is open, and a second is refused
// meanwhile. The members depend on their order: the arguments must exist before the session, and
// the session before its handles.
class HostOperations : public testing::Test {
 protected:
  std::vector<host_array> arguments{host_array::double_matrix(2, 3, {1, 2, 3, 4, 5, 6}),
                                    host_array{array_class::cell_array, {1, 1}, false, false, {}}};
  call_session session{arguments};
  host_handle matrix = session.argument_handles()[0];
  host_handle cell = session.argument_handles()[1];
};

TEST_F(HostOperations, DescribeArraysByAddress) {
  EXPECT_EQ(mxgetm_(&matrix), 2);
  EXPECT_EQ(mxgetn_(&matrix), 3);
  EXPECT_EQ(mxgetnumberofdimensions_(&matrix), 2);
  EXPECT_EQ(mxisdouble_(&matrix), 1);
  EXPECT_EQ(mxisdouble_(&cell), 0);
  EXPECT_EQ(mxiscomplex_(&matrix), 0);
  EXPECT_EQ(mxissparse_(&matrix), 0);
}

TEST_F(HostOperations, CopyDataInAndOutOfArrays) {
  const host_size rows = 2;
  const host_size columns = 2;
  const host_int real = 0;
  const host_int four = 4;
  host_handle created = mxcreatedoublematrix_(&rows, &columns, &real);
  // Two doubles, 16 bytes, past the start skips the first column {1, 2}. The four elements copied
  // are then 3, 4, 5 and 6.
  const host_address source = mxgetpr_(&matrix) + 2 * sizeof(double);
  const host_address destination = mxgetpr_(&created);
  double values[4];

  mxcopyptrtoreal8_(&source, values, &four);
  mxcopyreal8toptr_(values, &destination, &four);

  EXPECT_EQ(session.take_result(created).real, (std::vector<double>{3, 4, 5, 6}));
}

TEST_F(HostOperations, ErrorCallThrowsTheIdentifierAndTextOfTheGivenLengths) {
  try {
    // Identifier and text run on into other text with no terminator between, so only the lengths
    // 18 and 21 mark where they end.
    mexerrmsgidandtxt_("kestrun:inputCountkestrun:outputCount",
                       "Three input required.One output required.", 18, 21);
    FAIL() << "returned";
  } catch (const module_error& error) {
    EXPECT_EQ(error.identifier(), "kestrun:inputCount");
    EXPECT_STREQ(error.what(), "Three input required.");
  }
}

TEST_F(HostOperations, WarningCallKeepsTheIdentifierAndText) {
  // The "!" after each string lies just beyond the lengths 22 and 6 and would show up if one
  // character too many were taken.
  mexwarnmsgidandtxt_("kestrun:nearlySingular!", "Close.!", 22, 6);

  const std::vector<module_warning> warnings = session.take_warnings();

  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings.front().identifier, "kestrun:nearlySingular");
  EXPECT_EQ(warnings.front().text, "Close.");
}

TEST_F(HostOperations, RefuseMisuse) {
  const host_int seven = 7;
  const host_int three = 3;
  const host_address data = mxgetpr_(&matrix);
  const host_address misaligned = data + 1;
  const host_handle unknown = matrix + 8;
  // Room for all seven elements, so the refusal below concerns the 2 · 3 = 6 elements of the
  // matrix and not this buffer.
  double values[7];

  EXPECT_THROW(mxcopyptrtoreal8_(&data, values, &seven), host_fault);  // beyond the 6 elements
  EXPECT_THROW(mxcopyptrtoreal8_(&misaligned, values, &three), host_fault);
  EXPECT_THROW(mxcopyreal8toptr_(values, &data, &three), host_fault);  // arguments are read-only
  EXPECT_THROW(mxgetpr_(&cell), host_fault);                           // a cell holds no doubles
  EXPECT_THROW(mxgetm_(&unknown), host_fault);
  EXPECT_THROW(call_session{arguments}, host_fault);  // one call at a time
}

TEST_F(HostOperations, RefuseMoreCreatedArraysThanTheSessionHolds) {
  const host_size one = 1;
  const host_int real = 0;
  // Fills the session exactly to its limit; a refusal in here would fail the test, so the limit
  // itself must still be usable.
  for (std::size_t k = 0; k < call_session::max_created; ++k) {
    mxcreatedoublematrix_(&one, &one, &real);
  }

  EXPECT_THROW(mxcreatedoublematrix_(&one, &one, &real), host_fault);
}

TEST_F(HostOperations, ForgetATakenResult) {
  const host_size one = 1;
  const host_int real = 0;
  const host_handle created = mxcreatedoublematrix_(&one, &one, &real);

  // Taking the result gives up its handle: afterwards it can be neither queried nor taken again.
  session.take_result(created);

  EXPECT_THROW(mxgetm_(&created), host_fault);
  EXPECT_THROW(session.take_result(created), host_fault);
}

// Uses TEST and not the fixture: with the fixture's session open, the constructor would throw for
// that reason and the argument limit would go untested.
TEST(CallSession, RefusesMoreArgumentsThanItsHandleTable) {
  const std::vector<host_array> arguments(call_session::max_arguments + 1,
                                          host_array::double_matrix(1, 1, {1.0}));

  EXPECT_THROW(call_session{arguments}, host_fault);
}

}  // namespace
}  // namespace kestrun::host
