import { signUpEmail } from "../../api/server";
import AuthScreen from "./AuthScreen";

export default function AdminRegister() {
  return (
    <AuthScreen
      screen="AdminRegister"
      heading="Register Access"
      fields={[
        { name: "name", type: "text", placeholder: "Name" },
        { name: "email", type: "email", placeholder: "Email" },
        { name: "password", type: "password", placeholder: "Password" },
      ]}
      button="Register"
      fallbackError="Registration failed"
      redirect={(canRegister) => (canRegister !== true ? "/login" : null)}
      submit={(v) => signUpEmail(v.email ?? "", v.password ?? "", v.name ?? "")}
    />
  );
}
