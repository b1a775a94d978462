/* colour_picker.rexx - a small Quorvane dialog application.
 *
 * It shows one dialog on the workstation with
 *   - a menu bar (File: Clear list, Exit; Help: About),
 *   - an entry field for the user's name,
 *   - a list of colours, filled by this program with WinData,
 *   - a check box "Bold" and two push buttons, "Show" and "Quit",
 *   - a status line that this program rewrites as the user works.
 * Every user action comes back as an event; WinEvent turns it into a REXX statement
 * such as  CALL DLGPROC 1005 'ITEMSELECTED 2'  which this program INTERPRETs, so the
 * routine DLGPROC below sees each event with the number of the control it concerns.
 *
 * Run it on the machine where qvagent runs:
 *     regina colour_picker.rexx                        (named pipe, this machine)
 *     regina colour_picker.rexx TCP/IP host [port]     (TCP/IP to the agent on host)
 * The function package libqvrexx.so must be on the library path (LD_LIBRARY_PATH).
 */

/* Load the window functions: RxFuncAdd finds QvLoadFuncs in libqvrexx.so, and
   QvLoadFuncs registers WinInit, WinOpen, WinRes, WinDlg, WinEvent and the others. */
call RxFuncAdd 'QvLoadFuncs', 'qvrexx', 'QvLoadFuncs'
call QvLoadFuncs

parse arg kind target port
if kind = '' then do
    kind = 'NPIPES'
    target = 'LOCAL'
end

/* WinInit prepares the connection and returns its handle, or an error text such as
   "ERROR NPIPES 2" (no agent is running). Every other function takes the handle. */
if port = '' then conn = WinInit(kind, target)
else conn = WinInit(kind, target, port)
if word(conn, 1) = 'ERROR' then do
    say 'Cannot reach the Quorvane agent:' conn
    exit 1
end
say 'Connected to' QUORVANE.VERSION

/* WinOpen starts the session; the title appears in the workstation's window title. */
opened = WinOpen(conn, 'Colour picker')
if opened <> 0 then do
    say 'Cannot open the connection:' opened
    call WinTerm conn
    exit 1
end

/* Describe the dialog. WinRes creates one resource in the stem RES. and returns its
   number; the program then sets the tails it wants to change from the defaults.
   Positions and sizes are dialog units, counted from the lower left corner.
   Beware: REXX substitutes variables in tails, so a variable named like a tail (h, w,
   x, y, data, status, proc, owner, subs, type) would change RES.n.H into RES.n.<value>.
   That is why the handle is called conn here and the status line statusLine. */
dlg = WinRes(conn, 'DIALOG', 0, 0)
RES.dlg.DATA = 'Pick a colour'
RES.dlg.W = 200; RES.dlg.H = 160

menu = WinRes(conn, 'MENU', dlg, 0)
/* Menu items are numbered in text order: 1 File, 2 Clear list, 3 Exit, 4 Help, 5 About. */
RES.menu.DATA = '(~File(~Clear list,E~xit),~Help(~About))'

prompt = WinRes(conn, 'LABEL', dlg, 0)
RES.prompt.DATA = 'Name:'
RES.prompt.X = 8;   RES.prompt.Y = 135; RES.prompt.W = 40;  RES.prompt.H = 10

name = WinRes(conn, 'FIELD', dlg, 0)
RES.name.DATA = ''
RES.name.X = 50;    RES.name.Y = 135;   RES.name.W = 140;   RES.name.H = 10

colours = WinRes(conn, 'LISTBOX', dlg, 0)
RES.colours.X = 8;  RES.colours.Y = 45; RES.colours.W = 120; RES.colours.H = 80

bold = WinRes(conn, 'CHECKBOX', dlg, 0)
RES.bold.DATA = 'Bold'
RES.bold.X = 135;   RES.bold.Y = 110;   RES.bold.W = 60;    RES.bold.H = 10

show = WinRes(conn, 'BUTTON', dlg, 0)
RES.show.DATA = 'Show'
RES.show.X = 135;   RES.show.Y = 85;    RES.show.W = 55

quit = WinRes(conn, 'BUTTON', dlg, 0)
RES.quit.DATA = 'Quit'
RES.quit.X = 135;   RES.quit.Y = 60;    RES.quit.W = 55

statusLine = WinRes(conn, 'LABEL', dlg, 0)
RES.statusLine.DATA = 'Type your name and pick a colour.'
RES.statusLine.X = 8;   RES.statusLine.Y = 25;  RES.statusLine.W = 185; RES.statusLine.H = 10

/* Show the dialog. Its events start to arrive with "DIALOGOPENING". */
call WinDlg conn, dlg, 'OPEN'

/* The event loop: WinEvent waits for the next event and returns the statement to run.
   "LEAVE" ends the loop: the connection was closed (by us, by the workstation user,
   or because it broke). */
closing = 0
giveUp = 0
do until giveUp
    statement = WinEvent(conn)
    if statement = 'LEAVE' then leave
    interpret statement
end

/* WinClose tells the workstation the session is over (unless we did already);
   WinTerm releases the handle. */
if \closing then call WinClose conn
call WinTerm conn
call QvDropFuncs
say 'Goodbye.'
exit 0

/* DLGPROC receives every event of this dialog's resources (their PROC tail is
   "DLGPROC" by default). n is the resource number; what is the event text, or
   FIELDCHANGED for the entry field, whose new text is already in RES.n.DATA. */
DLGPROC: procedure expose RES. conn dlg menu name colours bold show quit statusLine closing
    parse arg n what
    select
        when n = dlg & what = 'DIALOGOPENING' then call fillList
        when n = dlg & what = 'DIALOGCLOSE' then call endSession
        when n = name then call setStatus 'Hello,' RES.name.DATA || '!'
        when n = colours then do
            /* RES.colours.DATA holds the selected item numbers, e.g. " 2". */
            picked = word(RES.colours.DATA, 1)
            if picked = '' then call setStatus 'No colour selected.'
            else call setStatus 'You picked' RES.colours.DATA.picked || '.'
            if word(what, 1) = 'ITEMSELECTED_ENTER' & picked <> '' then
                call WinMsgBx conn, 'Nice choice:' RES.colours.DATA.picked, 'OK'
        end
        when n = bold then call setStatus 'Bold is now' RES.bold.STATUS
        when n = show then call showChoice
        when n = quit then call askToQuit
        when n = menu & what = 'MENUSELECT 2' then call clearList
        when n = menu & what = 'MENUSELECT 3' then call askToQuit
        when n = menu & what = 'MENUSELECT 5' then
            call WinMsgBx conn, 'Colour picker - a Quorvane example', 'OK'
        otherwise nop
    end
    say 'event' n what '->' RES.statusLine.DATA
    return

/* Fill the list: the items go into RES.n.DATA.1 ... DATA.k, their count into DATA.0,
   the selection into DATA; WinData sends them all. */
fillList: procedure expose RES. conn colours
    list = 'Red Orange Yellow Green Blue Indigo Violet'
    RES.colours.DATA.0 = words(list)
    do i = 1 to words(list)
        RES.colours.DATA.i = word(list, i)
    end
    RES.colours.DATA = ''
    call WinData conn, colours
    return

clearList: procedure expose RES. conn colours statusLine
    RES.colours.DATA.0 = 0
    RES.colours.DATA = ''
    call WinData conn, colours
    call setStatus 'The list is empty now.'
    return

showChoice: procedure expose RES. conn name colours bold
    picked = word(RES.colours.DATA, 1)
    colour = 'no colour'
    if picked <> '' then colour = RES.colours.DATA.picked
    text = 'Name:' RES.name.DATA || ', colour:' colour || ', bold:' RES.bold.STATUS
    call WinMsgBx conn, text, 'OK'
    return

/* WinMsgBx waits for the user's answer and returns the button's word. */
askToQuit: procedure expose RES. conn closing
    answer = WinMsgBx(conn, 'Do you really want to quit?', 'YESNO')
    if answer = 'YES' then call endSession
    return

endSession: procedure expose conn closing
    if \closing then call WinClose conn
    closing = 1
    return

setStatus: procedure expose RES. conn statusLine
    parse arg text
    RES.statusLine.DATA = text
    call WinData conn, statusLine
    return

/* ERRPROC is called when WinEvent has no event to deliver and none will come. */
ERRPROC:
    say 'No event to deliver:' arg(1)
    giveUp = 1
    return
