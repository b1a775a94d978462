/* qvconn closes the connection in the same breath as the hand-off, many times over
   (argument: the peer's port, or "appc"). */
call RxFuncAdd 'QvLoadFuncs', 'qvrexx', 'QvLoadFuncs'
call QvLoadFuncs
parse arg port
good = 0
do i = 1 to 25
    if port = 'appc' then h = WinInit('APPCLU', 'NETA.WKS1')
    else h = WinInit('TCP/IP', '127.0.0.1', port)
    outcome = WinOpen(h, 'Round' i) WinEvent(h) WinCheck(h) (WinClose(h) = h) WinCheck(h) WinTerm(h)
    if outcome = '0 LEAVE OPEN 1 CLOSED 0' then good = good + 1
    else say 'round' i || ':' outcome
end
say 'good=' || good
exit 0
