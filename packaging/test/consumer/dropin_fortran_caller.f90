! A Fortran caller of the installed drop-in library by the standard names:
! sgemv and strsv as any Fortran program calls them. Stops with status 1
! unless every result is exact.
program dropin_fortran_caller
  implicit none
  real :: a(2, 2), x(2), y(2)

  ! Upper triangular A = [2 1; 0 4].
  a = reshape([2.0, -99.0, 1.0, 4.0], [2, 2])
  x = [1.0, 2.0]
  y = [1.0, 1.0]
  call sgemv('T', 2, 2, 1.0, reshape([1.0, 2.0, 3.0, 4.0], [2, 2]), 2, x, 1, 1.0, y, 1)
  call strsv('U', 'N', 'N', 2, a, 2, x, 1)
  if (any(y /= [6.0, 12.0]) .or. any(x /= [0.25, 0.5])) then
    print '(a, 2g0.3, a, 2g0.3)', 'sgemv T: ', y, ', strsv U: ', x
    stop 1
  end if
end program dropin_fortran_caller
