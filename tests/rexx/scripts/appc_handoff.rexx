/* WinOpen over APPC whatever the hand-off brings (arguments: "appc", then the partner
   LU and the mode name, each "-" for the default). */
call RxFuncAdd 'QvLoadFuncs', 'qvrexx', 'QvLoadFuncs'
call QvLoadFuncs
parse arg . lu mode .
if lu = '-' | lu = '' then lu = 'NETA.WKS1'
if mode = '-' | mode = '' then h = WinInit('APPCLU', lu)
else h = WinInit('APPCLU', lu, mode)
say 'check=' || WinCheck(h)
open = WinOpen(h, 'Hand-off')
say 'open=' || open
say 'check=' || WinCheck(h)
if open = 0 then do
    say 'close=' || (WinClose(h) = h)
    say 'term=' || WinTerm(h)
    exit 0
end
say 'event=' || WinEvent(h)
say 'msgbox=' || WinMsgBx(h, 'x', 'OK')
say 'close=' || WinClose(h)
say 'term=' || WinTerm(h)
exit 0
