/* WinInit and WinOpen against an agent that refuses or hangs up (argument: the TCP/IP
   port of the peer, when it listens on TCP/IP). */
call RxFuncAdd 'QvLoadFuncs', 'qvrexx', 'QvLoadFuncs'
call QvLoadFuncs
parse arg port
say 'npipes=' || WinInit('NPIPES', 'LOCAL')
if port <> '' then do
    h = WinInit('TCP/IP', '127.0.0.1', port)
    say 'check=' || WinCheck(h)
    say 'open=' || WinOpen(h, 'Refused')
    say 'retry=' || WinOpen(h, 'Refused again')
    say 'check=' || WinCheck(h)
    say 'event=' || WinEvent(h)
    say 'msgbox=' || WinMsgBx(h, 'x', 'OK')
    say 'close=' || WinClose(h)
    say 'term=' || WinTerm(h)
end
exit 0
