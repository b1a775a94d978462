/* A second client of a connection program's pipe is refused as busy. */
call RxFuncAdd 'QvLoadFuncs', 'qvrexx', 'QvLoadFuncs'
call QvLoadFuncs
first = WinInit('NPIPES', 'LOCAL')
say 'first=' || WinOpen(first, 'First')
second = WinInit('NPIPES', 'LOCAL')
call time 'R'
say 'second=' || WinOpen(second, 'Second')
say 'atonce=' || (time('E') < 2)
say 'term2=' || WinTerm(second)
say 'msgbox=' || WinMsgBx(first, 'Still mine?', 'YESNO')
say 'close=' || (WinClose(first) = first)
say 'term=' || WinTerm(first)
exit 0
