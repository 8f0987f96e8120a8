! A Fortran program calling kernels of the drop-in library
! libkestrun-level2-dropin by their standard interfaces, as gfortran passes
! them (hidden lengths included). Stops with status 1 when a result differs
! from the exact value expected.
program fortran_caller
  implicit none
  real :: a(2, 3), x3(3), x2(2), y2(2), y3(3), band(2, 3), ap(6), y_band(3), y_packed(3)
  integer :: failures

  failures = 0
  a = reshape([1.0, 2.0, 3.0, 4.0, 5.0, 6.0], [2, 3])
  x3 = [1.0, 1.0, 2.0]
  x2 = [1.0, -1.0]

  y2 = [1.0, 1.0]
  call sgemv('N', 2, 3, 2.0, a, 2, x3, 1, 1.0, y2, 1)
  call expect('sgemv N', y2, [29.0, 37.0])

  y3 = [7.0, 7.0, 7.0]
  call sgemv('Transpose', 2, 3, 1.0, a, 2, x2, 1, 0.0, y3, 1)
  call expect('sgemv Transpose', y3, [-1.0, -1.0, -1.0])

  ! Symmetric tridiagonal S = [2 1 0; 1 2 1; 0 1 2]: lower band and upper packed.
  band = reshape([2.0, 1.0, 2.0, 1.0, 2.0, -99.0], [2, 3])
  ap = [2.0, 1.0, 2.0, 0.0, 1.0, 2.0]
  y_band = 0.0
  y_packed = 0.0
  call ssbmv('L', 3, 1, 1.0, band, 2, x3, 1, 0.0, y_band, 1)
  call sspmv('U', 3, 1.0, ap, x3, 1, 0.0, y_packed, 1)
  call expect('ssbmv L', y_band, [3.0, 5.0, 5.0])
  call expect('sspmv U', y_packed, [3.0, 5.0, 5.0])

  if (failures /= 0) stop 1

contains

  subroutine expect(what, actual, expected)
    character(*), intent(in) :: what
    real, intent(in) :: actual(:), expected(:)
    integer :: i
    do i = 1, size(actual)
      if (actual(i) /= expected(i)) then
        print '(a, a, i0, a, g0, a, g0)', what, ': element ', i, ' is ', actual(i), &
          ', expected ', expected(i)
        failures = failures + 1
      end if
    end do
  end subroutine expect

end program fortran_caller
