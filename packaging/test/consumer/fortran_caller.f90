! A Fortran caller of the installed kernels by the project's names (the
! standard interface, kestrun_ before the name): a symmetric rank-two update of
! the lower triangle. Stops with status 1 unless the result is exact.
program fortran_caller
  implicit none
  real :: a(2, 2)

  a = reshape([0.0, 0.0, -99.0, 0.0], [2, 2])
  call kestrun_ssyr2('L', 2, 1.0, [1.0, 2.0], 1, [3.0, 4.0], 1, a, 2)
  if (any(a /= reshape([6.0, 10.0, -99.0, 16.0], [2, 2]))) then
    print '(a, 4g0.3)', 'ssyr2 L: ', a
    stop 1
  end if
end program fortran_caller
